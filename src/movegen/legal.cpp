/*
 * Collects the legal moves into the caller's array through forEachLegalMove, ignoring the child
 * positions.
 */
#include "movegen/legal.h"

int genLegalMoves(const Position& pos, Move* list) {
    int n = 0;
    forEachLegalMove(pos, [&](Move move, const Position&) { list[n++] = move; });
    return n;
}
