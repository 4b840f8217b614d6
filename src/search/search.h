// The searches. Scores are centipawns from the side to move's view; ply - 32000 is being mated at
// distance ply, 32000 - ply mating; |score| > 31799 is the mate region. Depth is in half-plies
// (2 = one ply); a node with depth 1 or less is a quiescence node. Every search returns 0 at once
// when its worker's search is stopped; such results are discarded by the caller.
#pragma once

#include "board/position.h"
#include "search/node.h"

struct Worker;

// Quiescence search from level q (0 at the first level, then -2, -4, ...).
int qsearch(Worker& w, const Position& pos, int alpha, int beta, int q, int ply, Move* pv);

// The node of the main search, fail-soft. A Pv node searches the window (alpha, beta) in full
// and takes no cut-off from the table; a NonPv node searches the zero window (beta - 1, beta) and
// prunes. excluded (NonPv only) is skipped and switches the table off for this node (the
// singular-extension test); 0 otherwise.
template <NodeKind Kind>
int search(Worker& w, const Position& pos, int alpha, int beta, int depth, int ply, Move* pv, Move excluded);

// Full-window search of a node on the expected principal variation.
inline int pvSearch(Worker& w, const Position& pos, int alpha, int beta, int depth, int ply, Move* pv) {
    return search<NodeKind::Pv>(w, pos, alpha, beta, depth, ply, pv, 0);
}

// Zero-window search of (beta - 1, beta).
inline int zwSearch(Worker& w, const Position& pos, int beta, int depth, int ply, Move* pv, Move excluded) {
    return search<NodeKind::NonPv>(w, pos, beta - 1, beta, depth, ply, pv, excluded);
}
