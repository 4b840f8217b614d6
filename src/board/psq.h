// The material-and-square values of the pieces and the game phase: the two running sums a
// Position keeps (psq, phase). The evaluation fills the table from its parameters; make-move and
// the FEN reader add it up.
#pragma once

#include "board/position.h"

// Material plus square value of a piece, white positive: psqTable[colour][kind][square]. Kinds 0
// and 7 are zero. Summed over the board this is the Position's psq. Filled by initEvalTables().
extern ScorePair psqTable[2][8][64];

// What a piece adds to the game phase: bishop 1, rook 2, queen 6, everything else 0.
constexpr int PhaseWeight[8] = {0, 0, 0, 1, 2, 6, 0, 0};

// Recomputes psq and phase of pos from its boards.
void computePsqPhase(Position& pos);
