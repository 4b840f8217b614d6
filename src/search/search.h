// The searches. Scores are centipawns from the side to move's view; ply - 32000 is being mated at
// distance ply, 32000 - ply mating; |score| > 31799 is the mate region. Depth is in half-plies
// (2 = one ply); a node with depth 1 or less is a quiescence node. Every search returns 0 at once
// when StopFlag is set; such results are discarded by the caller.
#pragma once

#include "board/position.h"

// Quiescence search from level q (0 at the first level, then -2, -4, ...).
int qsearch(const Position& pos, int alpha, int beta, int q, int ply, Move* pv);

// Zero-window search of (beta - 1, beta), fail-soft. excluded is skipped and switches the table
// off for this node (the singular-extension test); 0 otherwise.
int zwSearch(const Position& pos, int beta, int depth, int ply, Move* pv, Move excluded);

// Full-window search of a node on the expected principal variation, fail-soft.
int pvSearch(const Position& pos, int alpha, int beta, int depth, int ply, Move* pv);
