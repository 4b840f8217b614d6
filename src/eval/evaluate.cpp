#include "eval/evaluate.h"

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

namespace {

// Share of the score a side ahead keeps with 0, 1, 2, 3 or 4 pawns left.
constexpr double FewPawnsScale[5] = {0.4, 0.55, 0.7, 0.8, 0.9};

}  // namespace

double bishopScale(int sigWhite, int sigBlack, Bitboard bishops, int phase) {
    if ((sigWhite & 7) != 4 || (sigBlack & 7) != 4) return 1.0;
    if (!(bishops & DarkSquares) || !(bishops & LightSquares)) return 1.0;
    if (sigWhite == 28 && sigBlack == 28) return 0.5;
    return phase <= 13 ? 0.9 : 1.0;
}

int endingScale(int v, int sigWhite, int sigBlack, int pawnsWhite, int pawnsBlack) {
    const int mw = sigWhite >> 3, mb = sigBlack >> 3;
    const int pawns = pawnsWhite + pawnsBlack;
    if (mw + mb == 0 && pawns) return truncToInt(std::trunc(v * 1.3));
    if (!pawns) {
        const int diff = mw > mb ? mw - mb : mb - mw;
        return truncToInt(std::trunc(v * (diff <= 3 && mw + mb <= 12 ? 0.1 : 0.4)));
    }
    const int favoured = v >= 0 ? pawnsWhite : pawnsBlack;
    return favoured <= 4 ? truncToInt(std::trunc(v * FewPawnsScale[favoured])) : v;
}

int evaluate(const Position& pos) {
    // Step 1. The cache answers a position evaluated before (under its full key).
    EvalCacheEntry& cached = EvalCache[pos.key & EvalCacheMask];
    if (cached.key == pos.key) return cached.score;

    // Step 2. Pawn structure and king shelter, from the pawn table where it can.
    PawnEntry* entry;
    const ScorePair pawns = evalPawns(pos, entry);
    const Bitboard wp = pos.pieces[White][Pawn], bp = pos.pieces[Black][Pawn];
    const int pawnsWhite = popcount(wp), pawnsBlack = popcount(bp);
    const int black = sideToMove(pos);

    // Step 3. King and pawn versus king comes from the bitbase, already in centipawns.
    if (pos.phase == 0 && !(pos.pieces[White][Knight] | pos.pieces[Black][Knight])
        && pawnsWhite + pawnsBlack == 1) {
        const int v = evalKPK(pos);
        return black ? -v : v;
    }

    // Step 4. The piece terms of each side: passers, mobility, king attack, rooks and pairs.
    int sigWhite, sigBlack;
    ScorePair white = evalPieces(pos, White, *entry, sigWhite);
    ScorePair blackSum = evalPieces(pos, Black, *entry, sigBlack);

    // Step 5. Board-wide terms: pawn threats, outposts, blocked pawns, minors behind pawns and
    // the bishop pair.
    const Bitboard wAtt = pawnAttacks(White, wp), bAtt = pawnAttacks(Black, bp);
    const Bitboard occ = occupancy(pos);
    const Bitboard wMinors = pos.pieces[White][Knight] | pos.pieces[White][Bishop];
    const Bitboard bMinors = pos.pieces[Black][Knight] | pos.pieces[Black][Bishop];
    white = pairAdd(white, pthreatTable[popcount(pos.pieces[Black][0] & wAtt)]);
    blackSum = pairAdd(blackSum, pthreatTable[popcount(pos.pieces[White][0] & bAtt)]);
    white = pairAdd(white, outpostTable[popcount((wMinors | pos.pieces[White][Rook]) & ~southFill(bAtt))]);
    blackSum =
        pairAdd(blackSum, outpostTable[popcount((bMinors | pos.pieces[Black][Rook]) & ~northFill(wAtt))]);
    white = pairAdd(white, pmobTable[popcount((bp >> 8) & occ)]);
    blackSum = pairAdd(blackSum, pmobTable[popcount((wp << 8) & occ)]);
    white = pairAdd(white, minorbehindTable[popcount(wMinors & (wp >> 8))]);
    blackSum = pairAdd(blackSum, minorbehindTable[popcount(bMinors & (bp << 8))]);
    const ScorePair pairOfBishops = EvalParams[P_bpair];
    if (popcount(pos.pieces[White][Bishop]) >= 2) white = pairAdd(white, pairOfBishops);
    if (popcount(pos.pieces[Black][Bishop]) >= 2) blackSum = pairAdd(blackSum, pairOfBishops);

    // Step 6. Everything summed from white's view, with the material and square values.
    const ScorePair total = pairAdd(pairAdd(pairSub(white, blackSum), pos.psq), pawns);

    // Step 7. Blend the middlegame and endgame lanes by phase, scaled down for opposite-coloured
    // bishops.
    const Bitboard bishops = pos.pieces[White][Bishop] | pos.pieces[Black][Bishop];
    const double scale = bishopScale(sigWhite, sigBlack, bishops, pos.phase);
    const int g = pos.phase < 24 ? pos.phase : 24;
    int v = blendLanes(pairMg(total), pairEg(total), g, scale);

    // Step 8. Scale drawish endings down (and pawn endings up).
    v = endingScale(v, sigWhite, sigBlack, pawnsWhite, pawnsBlack);

    // Step 9. One number for the side to move, with its tempo bonus, in centipawns.
    const int r = roundDiv24(v);
    const int t = black ? tempoTable[g] - r : r + tempoTable[g];
    const int result = roundTenth(t);

    // Step 10. Remember it for the next visit.
    cached.key = pos.key;
    cached.score = result;
    return result;
}
