// Rules shared by every search node: the input and clock poll, repetition, mate-score storage,
// killers, history and the passed-push board.
#pragma once

#include "board/move.h"
#include "board/position.h"
#include "search/state.h"

// Mate region and the scores around it.
constexpr int MateScore = 32000;
constexpr int Infinite = 32001;
constexpr int MateBound = 31799;     // |score| above: stored with the ply adjustment
constexpr int MateReported = 31800;  // |score| above: treated and reported as a mate

// Counts the node and, every 65536 nodes, lets the command loop read input and checks the clock.
// True when the node must return 0 at once.
bool pollStops();

// True when child repeats a position 2, 4, 6, ... records back (at most 40), walking prev while
// each record was reached by a real move.
inline bool isRepetition(const Position& child) {
    const Position* p = &child;
    for (int d = 1; d <= 40; d++) {
        p = p->prev;
        if (!p || p->last == 0) return false;
        if (!(d & 1) && p->key == child.key) return true;
    }
    return false;
}

// Table scores count mate distances from the stored node, not from the root.
inline int scoreToTable(int score, int ply) {
    return score > MateBound ? score + ply : score < -MateBound ? score - ply : score;
}
inline int scoreFromTable(int score, int ply) {
    return score > MateBound ? score - ply : score < -MateBound ? score + ply : score;
}

// Squares where a pawn of the side to move arrives passed: on the far half of the board, not in
// front of an enemy pawn and not on a square an enemy pawn could capture on while advancing.
Bitboard passedPushBoard(const Position& pos);

// The cut-off move becomes the first killer; the old first killer moves to second place.
inline void shiftKillers(Move* first, Move* second, int ply, Move move) {
    if (first[ply] == move) return;
    second[ply] = first[ply];
    first[ply] = move;
}

// A quiet move tried in a node, for the history update after a cut-off.
struct QuietMove {
    int kind, from, to;
};

// Rewards the cut-off move and penalises the other quiet moves tried, halving an entry whose
// counts pass 150.
void updateHistory(int side, const QuietMove* quiets, int count, int cutIndex, int depth);

// Fills pv with move followed by the child's line (at most MaxPv - 1 moves, 0-terminated).
inline void copyPv(Move* pv, Move move, const Move* childPv) {
    pv[0] = move;
    int i = 0;
    for (; i < MaxPv - 2 && childPv[i]; i++) pv[i + 1] = childPv[i];
    pv[i + 1] = 0;
}

// True when the move takes an enemy piece, captures en passant or promotes to a queen.
inline bool isTactical(const Position& pos, Move m) {
    const int kind = int(m >> 12);
    return kind == 2 || kind == 4 || (pos.pieces[(pos.ctm & 1) ^ 1][0] & bit(int(m & 63)));
}
