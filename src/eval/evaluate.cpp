#include "eval/evaluate.h"

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/kpk.h"
#include "eval/material.h"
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

void clearEvalCaches(EvalCaches& caches, const EvalTables& t) {
    clearPawnTable(caches.pawns);
    clearEvalCache(caches.scores);
    caches.fingerprint = t.fingerprint;
}

namespace {

// King and pawn versus king: answered from the bitbase, already in centipawns.
int kingPawnKingScore(const Position& pos) {
    const int v = evalKPK(pos);
    return sideToMove(pos) ? -v : v;
}

// Steps 4 to 9 of the evaluation, on the pawn entry of pos.
int scoreWithPawns(const Position& pos, ScorePair psq, const EvalTables& t, const PawnEntry& entry,
                   int pawnsWhite, int pawnsBlack) {
    // Step 4. The piece terms of each side: passers, mobility, king attack, rooks and pairs.
    int sigWhite, sigBlack;
    ScorePair white = evalPieces(pos, t, White, entry, sigWhite);
    ScorePair blackSum = evalPieces(pos, t, Black, entry, sigBlack);

    // Step 5. Board-wide terms: pawn threats, outposts, blocked pawns, minors behind pawns and
    // the bishop pair.
    addBoardTerms(pos, t, white, blackSum, [](BoardTerm, int, ScorePair) {});

    // Step 6. Everything summed from white's view, with the material and square values.
    const ScorePair total = pairAdd(pairAdd(pairSub(white, blackSum), psq), entry.score);

    // Steps 7 to 9. The blend by phase, the scale steps and the side to move's number.
    ScoreSteps steps;
    return finishScore(pos, t, total, sigWhite, sigBlack, pawnsWhite, pawnsBlack, steps);
}

}  // namespace

int evaluate(const Position& pos, ScorePair psq, const EvalTables& t, EvalCaches& caches) {
    // Step 1. The cache answers a position evaluated before (under its full key).
    EvalCacheEntry& cached = caches.scores.entries[pos.key & EvalCacheMask];
    if (cached.key == pos.key) return cached.score;

    // Step 2. Pawn structure and king shelter, from the pawn table where it can.
    PawnEntry* entry;
    evalPawns(pos, t, caches.pawns, entry);
    const int pawnsWhite = popcount(pos.pieces[White][Pawn]), pawnsBlack = popcount(pos.pieces[Black][Pawn]);

    // Step 3. King and pawn versus king comes from the bitbase, already in centipawns.
    if (isKingPawnKing(pos, pawnsWhite + pawnsBlack)) return kingPawnKingScore(pos);

    // Steps 4 to 9, and step 10: remember the result for the next visit.
    const int result = scoreWithPawns(pos, psq, t, *entry, pawnsWhite, pawnsBlack);
    cached.key = pos.key;
    cached.score = result;
    return result;
}

int evaluate(const Position& pos, const EvalTables& t) {
    const int pawnsWhite = popcount(pos.pieces[White][Pawn]), pawnsBlack = popcount(pos.pieces[Black][Pawn]);
    if (isKingPawnKing(pos, pawnsWhite + pawnsBlack)) return kingPawnKingScore(pos);
    PawnEntry entry;
    fillPawnEntry(pos, t, entry);
    return scoreWithPawns(pos, psqSum(pos, t), t, entry, pawnsWhite, pawnsBlack);
}
