// The game phase: how much of the pieces' weight is left on the board, the running sum a
// Position keeps (phase) and the evaluation blends its two lanes by.
#pragma once

#include "board/position.h"

// What a piece adds to the game phase: bishop 1, rook 2, queen 6, everything else 0.
constexpr int PhaseWeight[8] = {0, 0, 0, 1, 2, 6, 0, 0};

// The phase of pos counted from its boards.
inline int phaseOf(const Position& pos) {
    int phase = 0;
    for (int c = White; c <= Black; c++)
        for (int k = Bishop; k <= Queen; k++) phase += PhaseWeight[k] * popcount(pos.pieces[c][k]);
    return phase;
}
