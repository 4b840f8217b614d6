#include "movegen/perft.h"

#include "movegen/check.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"

uint64_t perft(const Position& pos, int depth, void (*rootMove)(Move move, uint64_t count)) {
    if (depth <= 0) return 1;
    Move list[MaxMoves];
    const int count = genAllMoves(pos, list);
    const int us = pos.ctm & 1;
    uint64_t total = 0;
    Position child;
    for (int i = 0; i < count; i++) {
        makeMove(pos, child, list[i]);
        if (kingAttacked(child, us)) continue;
        const uint64_t below = depth > 1 ? perft(child, depth - 1) : 1;
        if (rootMove) rootMove(list[i], below);
        total += below;
    }
    return total;
}
