// The static evaluation: material and squares, pawn structure, piece terms and a few board-wide
// terms, blended by game phase, scaled down in drawish endings, plus a bonus for the side to
// move. Results are kept in the evaluation cache under the full key.
#pragma once

#include <cmath>
#include <cstdint>

#include "board/attacks.h"
#include "board/position.h"
#include "board/score_pair.h"
#include "eval/eval_cache.h"
#include "eval/params.h"
#include "eval/pawn_table.h"

// What one evaluator keeps between evaluations: the pawn table and the evaluation cache, and the
// fingerprint of the evaluation tables their entries were computed with. Each search worker has
// one; the pawn table comes first, so that a block holding this at its start puts the table on a
// large page (allocateAligned, allocateZeroed).
struct EvalCaches {
    PawnTable pawns;
    EvalCache scores;
    uint64_t fingerprint;  // the fingerprint of the tables the entries were computed with (0: none)
};

// Empties both caches (the pawn counters are kept) and marks them as of the tables t.
void clearEvalCaches(EvalCaches& caches, const EvalTables& t);

// Empties the caches unless their entries were made with the parameters of t, so that no score of
// other parameters is answered. Call before evaluating with t; the search does at the start of
// every search.
inline void refreshEvalCaches(EvalCaches& caches, const EvalTables& t) {
    if (caches.fingerprint != t.fingerprint) clearEvalCaches(caches, t);
}

// Score of the position in centipawns, positive when the side to move stands better, under the
// tables t; psq is the position's material-and-square sum under them (eval/material.h). King and
// pawn versus king is answered from the bitbase (never cached); everything else is cached in
// caches (refreshed for t), which are read and written.
int evaluate(const Position& pos, ScorePair psq, const EvalTables& t, EvalCaches& caches);

// The same score, computed afresh without any cache (for tools and tests).
int evaluate(const Position& pos, const EvalTables& t);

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

// The board-wide terms, each added to the sum of the side it favours: enemy men its pawns
// attack, its pieces no enemy pawn can ever attack, enemy pawns whose square ahead is occupied,
// its minors right behind its own pawns, and the bishop pair. record(term, colour, value) hears
// of each one added (the engine's recorder does nothing; the trace's files them).
enum BoardTerm : int { TermThreats, TermOutposts, TermBlocked, TermMinorBehind, TermBishopPair };

template <typename Record>
inline void addBoardTerms(const Position& pos, const EvalTables& t, ScorePair& white, ScorePair& black,
                          Record&& record) {
    const Bitboard wp = pos.pieces[White][Pawn], bp = pos.pieces[Black][Pawn];
    const Bitboard wAtt = pawnAttacks(White, wp), bAtt = pawnAttacks(Black, bp);
    const Bitboard occ = occupancy(pos);
    const Bitboard wMinors = pos.pieces[White][Knight] | pos.pieces[White][Bishop];
    const Bitboard bMinors = pos.pieces[Black][Knight] | pos.pieces[Black][Bishop];
    auto add = [&](ScorePair& sum, BoardTerm term, int colour, ScorePair v) {
        sum = pairAdd(sum, v);
        record(term, colour, v);
    };
    add(white, TermThreats, White, t.pthreatTable[popcount(pos.pieces[Black][0] & wAtt)]);
    add(black, TermThreats, Black, t.pthreatTable[popcount(pos.pieces[White][0] & bAtt)]);
    add(white, TermOutposts, White,
        t.outpostTable[popcount((wMinors | pos.pieces[White][Rook]) & ~southFill(bAtt))]);
    add(black, TermOutposts, Black,
        t.outpostTable[popcount((bMinors | pos.pieces[Black][Rook]) & ~northFill(wAtt))]);
    add(white, TermBlocked, White, t.pmobTable[popcount((bp >> 8) & occ)]);
    add(black, TermBlocked, Black, t.pmobTable[popcount((wp << 8) & occ)]);
    add(white, TermMinorBehind, White, t.minorbehindTable[popcount(wMinors & (wp >> 8))]);
    add(black, TermMinorBehind, Black, t.minorbehindTable[popcount(bMinors & (bp << 8))]);
    const ScorePair pairOfBishops = t.params[P_bpair];
    if (popcount(pos.pieces[White][Bishop]) >= 2) add(white, TermBishopPair, White, pairOfBishops);
    if (popcount(pos.pieces[Black][Bishop]) >= 2) add(black, TermBishopPair, Black, pairOfBishops);
}

// Drawish endings, judged from the material signatures and pawn counts: pawn endings grow by
// 1.3, pawnless ones with little or balanced material shrink to 0.1 (else 0.4), and a side
// ahead with four pawns or fewer keeps only a part of its advantage. record(case, factor) hears
// which case applied.
enum class EndingCase : int {
    None,         // the side ahead keeps its score: it has five pawns or more
    PawnEnding,   // no pieces, pawns on the board: x 1.3
    NoPawnsEven,  // no pawns, little or balanced material: x 0.1
    NoPawns,      // no pawns otherwise: x 0.4
    FewPawns,     // the side ahead has four pawns or fewer
};

// Share of the score a side ahead keeps with 0, 1, 2, 3 or 4 pawns left.
constexpr double FewPawnsScale[5] = {0.4, 0.55, 0.7, 0.8, 0.9};

template <typename Record>
inline int scaleEnding(int v, int sigWhite, int sigBlack, int pawnsWhite, int pawnsBlack, Record&& record) {
    const int mw = sigWhite >> 3, mb = sigBlack >> 3;
    const int pawns = pawnsWhite + pawnsBlack;
    if (mw + mb == 0 && pawns) {
        record(EndingCase::PawnEnding, 1.3);
        return truncToInt(std::trunc(v * 1.3));
    }
    if (!pawns) {
        const int diff = mw > mb ? mw - mb : mb - mw;
        const bool even = diff <= 3 && mw + mb <= 12;
        record(even ? EndingCase::NoPawnsEven : EndingCase::NoPawns, even ? 0.1 : 0.4);
        return truncToInt(std::trunc(v * (even ? 0.1 : 0.4)));
    }
    const int favoured = v >= 0 ? pawnsWhite : pawnsBlack;
    if (favoured > 4) {
        record(EndingCase::None, 1.0);
        return v;
    }
    record(EndingCase::FewPawns, FewPawnsScale[favoured]);
    return truncToInt(std::trunc(v * FewPawnsScale[favoured]));
}

int endingScale(int v, int sigWhite, int sigBlack, int pawnsWhite, int pawnsBlack);

// King and pawn versus king, which the bitbase answers: no pieces, no knights (they weigh nothing
// in the phase), one pawn.
inline bool isKingPawnKing(const Position& pos, int pawns) {
    return pos.phase == 0 && !(pos.pieces[White][Knight] | pos.pieces[Black][Knight]) && pawns == 1;
}

// v / 24 rounded half away from zero.
inline int roundDiv24(int v) {
    const int r = int(std::trunc(std::fabs(double(v)) * (1.0 / 24) + 0.5));
    return v < 0 ? -r : r;
}

// t / 10 rounded half away from zero: tenths of a centipawn to centipawns.
inline int roundTenth(int t) { return t >= 0 ? (t + 5) / 10 : -((5 - t) / 10); }

// The steps from the summed pair (white's view) to the centipawns the side to move gets, each kept
// for the trace to show.
struct ScoreSteps {
    int g;               // the phase held to 24
    double bishopScale;  // opposite-coloured bishops
    int blended;         // trunc(bishopScale x (g x mg + (24 - g) x eg)), wrapping 32-bit sums
    EndingCase ending;
    double endingFactor;  // 1 when the ending leaves the blend as it is
    int scaled;           // after the drawish-ending scale
    int perTwentyFour;    // scaled / 24, rounded: tenths of a centipawn, white's view
    int tempo;            // tempoTable[g], the side to move's
    int tenths;           // the side to move's view with its tempo
    int score;            // centipawns, the side to move's view
};

// Steps 7 to 9 of the evaluation: the lanes of total blended by phase and scaled down for
// opposite-coloured bishops, drawish endings scaled (pawn endings up), then one number for the
// side to move with its tempo bonus, in centipawns. Returns s.score.
inline int finishScore(const Position& pos, const EvalTables& t, ScorePair total, int sigWhite, int sigBlack,
                       int pawnsWhite, int pawnsBlack, ScoreSteps& s) {
    const Bitboard bishops = pos.pieces[White][Bishop] | pos.pieces[Black][Bishop];
    s.bishopScale = bishopScale(sigWhite, sigBlack, bishops, pos.phase);
    s.g = pos.phase < 24 ? pos.phase : 24;
    s.blended = blendLanes(pairMg(total), pairEg(total), s.g, s.bishopScale);
    s.scaled = scaleEnding(s.blended, sigWhite, sigBlack, pawnsWhite, pawnsBlack, [&](EndingCase e, double f) {
        s.ending = e;
        s.endingFactor = f;
    });
    s.perTwentyFour = roundDiv24(s.scaled);
    s.tempo = t.tempoTable[s.g];
    s.tenths = sideToMove(pos) ? s.tempo - s.perTwentyFour : s.perTwentyFour + s.tempo;
    s.score = roundTenth(s.tenths);
    return s.score;
}
