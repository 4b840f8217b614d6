// Legal moves: the pseudo-legal moves of genAllMoves, each made and kept when the mover's own
// king is safe afterwards. For set-up code, tools and tests; the search makes and tests its moves
// one at a time as the picker hands them out.
#pragma once

#include "board/position.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"

// Calls visit(move, child) for every legal move of pos in generation order, child being the
// position after the move (its incheck not set).
template <typename Visit>
inline void forEachLegalMove(const Position& pos, Visit&& visit) {
    Move list[MaxMoves];
    const int count = genAllMoves(pos, list);
    Position child;
    for (int i = 0; i < count; i++)
        if (makeLegalMove(pos, child, list[i])) visit(list[i], child);
}

// The legal moves of pos in generation order into list (room for MaxMoves); returns the count.
int genLegalMoves(const Position& pos, Move* list);
