#include "eval/evaluate.h"

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

double bishopScale(int sigWhite, int sigBlack, Bitboard bishops, int phase) {
    if ((sigWhite & 7) != 4 || (sigBlack & 7) != 4) return 1.0;
    if (!(bishops & DarkSquares) || !(bishops & LightSquares)) return 1.0;
    if (sigWhite == 28 && sigBlack == 28) return 0.5;
    return phase <= 13 ? 0.9 : 1.0;
}

int endingScale(int v, int sigWhite, int sigBlack, int pawnsWhite, int pawnsBlack) {
    return scaleEnding(v, sigWhite, sigBlack, pawnsWhite, pawnsBlack, [](EndingCase, double) {});
}

void clearEvalCaches(EvalCaches& caches) {
    clearPawnTable(caches.pawns);
    clearEvalCache(caches.scores);
    caches.generation = EvalTablesGeneration;
}

namespace {

// King and pawn versus king: answered from the bitbase, already in centipawns.
bool isKingPawnKing(const Position& pos, int pawns) {
    return pos.phase == 0 && !(pos.pieces[White][Knight] | pos.pieces[Black][Knight]) && pawns == 1;
}

int kingPawnKingScore(const Position& pos) {
    const int v = evalKPK(pos);
    return sideToMove(pos) ? -v : v;
}

// Steps 4 to 9 of the evaluation, on the pawn entry of pos.
int scoreWithPawns(const Position& pos, const PawnEntry& entry, int pawnsWhite, int pawnsBlack) {
    const int black = sideToMove(pos);

    // Step 4. The piece terms of each side: passers, mobility, king attack, rooks and pairs.
    int sigWhite, sigBlack;
    ScorePair white = evalPieces(pos, White, entry, sigWhite);
    ScorePair blackSum = evalPieces(pos, Black, entry, sigBlack);

    // Step 5. Board-wide terms: pawn threats, outposts, blocked pawns, minors behind pawns and
    // the bishop pair.
    addBoardTerms(pos, white, blackSum, [](BoardTerm, int, ScorePair) {});

    // Step 6. Everything summed from white's view, with the material and square values.
    const ScorePair total = pairAdd(pairAdd(pairSub(white, blackSum), pos.psq), entry.score);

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
    return roundTenth(t);
}

}  // namespace

int evaluate(const Position& pos, EvalCaches& caches) {
    // Step 1. The cache answers a position evaluated before (under its full key).
    EvalCacheEntry& cached = caches.scores.entries[pos.key & EvalCacheMask];
    if (cached.key == pos.key) return cached.score;

    // Step 2. Pawn structure and king shelter, from the pawn table where it can.
    PawnEntry* entry;
    evalPawns(pos, caches.pawns, entry);
    const int pawnsWhite = popcount(pos.pieces[White][Pawn]), pawnsBlack = popcount(pos.pieces[Black][Pawn]);

    // Step 3. King and pawn versus king comes from the bitbase, already in centipawns.
    if (isKingPawnKing(pos, pawnsWhite + pawnsBlack)) return kingPawnKingScore(pos);

    // Steps 4 to 9, and step 10: remember the result for the next visit.
    const int result = scoreWithPawns(pos, *entry, pawnsWhite, pawnsBlack);
    cached.key = pos.key;
    cached.score = result;
    return result;
}

int evaluate(const Position& pos) {
    const int pawnsWhite = popcount(pos.pieces[White][Pawn]), pawnsBlack = popcount(pos.pieces[Black][Pawn]);
    if (isKingPawnKing(pos, pawnsWhite + pawnsBlack)) return kingPawnKingScore(pos);
    PawnEntry entry;
    fillPawnEntry(pos, entry);
    return scoreWithPawns(pos, entry, pawnsWhite, pawnsBlack);
}
