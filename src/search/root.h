// One iteration of the deepening over the legal root moves.
#pragma once

#include "board/position.h"

struct RootMove {
    Move move;
    int score;
};

// The root list is built at iteration 1 (ordered by the full-window scores found there) and kept
// until the next search's first iteration; the best move of each iteration moves to its front.
extern RootMove RootList[255];
extern int RootCount;
extern int BestMoveChanges;  // new best moves in the current iteration
extern Move EasyMove;        // set after iteration 1, cleared once another move is best

// Searches every root move at depth half-plies (2k + 1 for iteration k). Returns the score of the
// best move (0 when stopped, -32000 when mated, 0 when stalemated) with its line in pv.
int rootSearch(Position& pos, int depth, int alpha, int beta, Move* pv);

// "cp N" or "mate N" for a score, as the info lines write it.
void scoreText(int score, char* text);

// The last principal variation reported to the GUI; bestmove and ponder come from it.
extern Move ReportedPv[64];
