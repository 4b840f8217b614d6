// The static evaluation: material and squares, pawn structure, piece terms and a few board-wide
// terms, blended by game phase, scaled down in drawish endings, plus a bonus for the side to
// move. Results are kept in the evaluation cache under the full key.
#pragma once

#include <cmath>
#include <cstdint>

#include "board/position.h"
#include "eval/eval_cache.h"

// Score of the position in centipawns, positive when the side to move stands better. King and
// pawn versus king is answered from the bitbase (never cached); everything else is cached.
int evaluate(const Position& pos);

// The steps of the final arithmetic, shared with the tests.

// A double turned into an int by truncation toward zero, held inside the int range.
inline int truncToInt(double x) {
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int(x);
}

// Middlegame lane weighted by g and endgame lane by 24 - g (wrapping 32-bit sums), times the
// scale, truncated toward zero. g is the game phase limited to 24.
inline int blendLanes(int mg, int eg, int g, double scale) {
    const int32_t x = int32_t(uint32_t(mg) * uint32_t(g) + uint32_t(eg) * uint32_t(24 - g));
    return truncToInt(std::trunc(scale * x));
}

// Scale for opposite-coloured bishops: both sides have an odd number of bishops and the bishops
// stand on both square colours. A bishop each and nothing else halves the score; otherwise the
// score keeps 0.9 of itself once the phase is at most 13.
double bishopScale(int sigWhite, int sigBlack, Bitboard bishops, int phase);

// Drawish endings, judged from the material signatures and pawn counts: pawn endings grow by
// 1.3, pawnless ones with little or balanced material shrink to 0.1 (else 0.4), and a side
// ahead with four pawns or fewer keeps only a part of its advantage.
int endingScale(int v, int sigWhite, int sigBlack, int pawnsWhite, int pawnsBlack);

// v / 24 rounded half away from zero.
inline int roundDiv24(int v) {
    const int r = int(std::trunc(std::fabs(double(v)) * (1.0 / 24) + 0.5));
    return v < 0 ? -r : r;
}

// t / 10 rounded half away from zero: tenths of a centipawn to centipawns.
inline int roundTenth(int t) { return t >= 0 ? (t + 5) / 10 : -((5 - t) / 10); }
