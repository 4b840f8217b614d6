#include "eval/pawns.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/params.h"

namespace {

// One rank back, towards c's own side.
inline Bitboard backward(int c, Bitboard b) { return pawnStep(b, c ^ 1); }

// The set with every square ahead of (behind) its members on the same file, seen from c.
inline Bitboard frontFill(int c, Bitboard b) { return c == White ? northFill(b) : southFill(b); }
inline Bitboard rearFill(int c, Bitboard b) { return c == White ? southFill(b) : northFill(b); }

inline int relativeRank(int c, int sq) { return c == White ? rankOf(sq) : 7 - rankOf(sq); }

inline int distance(int a, int b) {
    int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

// Terms 1 to 8 for side c: structure, passed and candidate pawns. The king distances to each
// passer's stop square go to both sums; the advanced passers are listed in `passers`.
void structureTerms(const Position& pos, int c, ScorePair sum[2], uint8_t* passers) {
    const int o = c ^ 1;
    const Bitboard own = pos.pieces[c][Pawn], enemy = pos.pieces[o][Pawn], all = own | enemy;
    const Bitboard att = pawnAttacks(c, own), enemyAtt = pawnAttacks(o, enemy);
    const Bitboard beside = neighbourSquares(own);
    const Bitboard files = northFill(southFill(own));
    const Bitboard enemyFiles = northFill(southFill(enemy));
    const Bitboard adjacent = neighbourSquares(files);
    const Bitboard supported = own & (beside | att);
    ScorePair s = sum[c];

    // 1-3: islands, doubled pawns, squares the pawns attack.
    s = pairAdd(s, islandTable[files & 0xFF]);
    s = pairAdd(s, pdoubledTable[popcount(own) - popcount(files & 0xFF)]);
    s = pairAdd(s, predundantTable[popcount(att)]);

    // 4: isolated pawns, on files with and without enemy pawns.
    const Bitboard isolated = own & ~adjacent;
    s = pairAdd(s, isohTable[popcount(isolated & enemyFiles)]);
    s = pairAdd(s, isooTable[popcount(isolated & ~enemyFiles)]);

    // 5: pawns beside or defended by an own pawn.
    s = pairAdd(s, duofendedTable[popcount(supported)]);

    // 6: backward pawns, judged by their stop squares (one per pawn, so counts carry over).
    const Bitboard backwardPawns = own & ~frontFill(c, att) & adjacent & ~(beside | att);
    const Bitboard stops = pawnStep(backwardPawns, c);
    s = pairAdd(s, pbkwdTable[popcount(stops & (enemyAtt | all))]);
    s = pairAdd(s, blockedopenTable[popcount(stops & enemyAtt & ~rearFill(c, all))]);

    // 7: passed pawns.
    const Bitboard frontFree = own & ~rearFill(c, backward(c, own) | enemy);
    const Bitboard passed = frontFree & ~rearFill(c, enemyAtt);
    const int ownKing = kingSquare(pos, c), enemyKing = kingSquare(pos, o);
    int listed = 0;
    for (Bitboard b = passed; b;) {
        const int sq = popLowest(b);
        const int rel = relativeRank(c, sq);
        if (rel >= 4 && rel <= 6) passers[listed++] = uint8_t(sq);
        const int stop = c == White ? sq + 8 : sq - 8;
        s = pairAdd(s, passerKingTable[distance(ownKing, stop)]);
        sum[o] = pairAdd(sum[o], passerKingTable[distance(enemyKing, stop)]);
        s = pairAdd(s, passerTable[c][sq]);
    }

    // 8: candidate passers, with at most one enemy pawn left in their way.
    for (Bitboard b = frontFree & supported & ~passed; b;) {
        const int sq = popLowest(b);
        if (popcount(attackSpan[c][sq] & enemy) <= 1) s = pairAdd(s, candidateTable[c][sq]);
    }
    sum[c] = s;
}

// Terms 9 to 11 for side c: shelter in front of the own king, storm against the enemy king,
// and a king on its back rank without an escape square.
ScorePair kingTerms(const Position& pos, int c) {
    const int o = c ^ 1;
    const Bitboard own = pos.pieces[c][Pawn];
    const int ownKing = kingSquare(pos, c), enemyKing = kingSquare(pos, o);
    ScorePair s = 0;

    for (Bitboard b = own & ThreeFiles[ownKing]; b;) {
        const int sq = popLowest(b);
        const ScorePair v = shelterTable[relativeRank(c, sq)];
        s = pairAdd(s, v);
        if (fileOf(sq) == fileOf(ownKing)) s = pairAdd(s, v);
    }
    for (Bitboard b = own & ThreeFiles[enemyKing]; b;) {
        const int sq = popLowest(b);
        s = pairAdd(s, stormTable[relativeRank(c, sq)]);
    }
    if (relativeRank(c, ownKing) == 0) {
        const Bitboard front = KingAttacks[ownKing] & (c == White ? Rank2Bits : Rank7Bits);
        if (!(front & ~own)) s = pairAdd(s, EvalParams[P_luftp]);
    }
    return s;
}

}  // namespace

ScorePair evalPawns(const Position& pos, PawnEntry*& entry) {
    PawnProbes++;
    PawnEntry& e = PawnTable[pos.pawnkey & PawnTableMask];
    entry = &e;
    if (e.key == pos.pawnkey) {
        PawnHits++;
        return e.score;
    }
    e.key = pos.pawnkey;
    for (int i = 0; i < 8; i++) e.whitePassers[i] = e.blackPassers[i] = 0;

    ScorePair sum[2] = {0, 0};
    structureTerms(pos, White, sum, e.whitePassers);
    structureTerms(pos, Black, sum, e.blackPassers);
    sum[White] = pairAdd(sum[White], kingTerms(pos, White));
    sum[Black] = pairAdd(sum[Black], kingTerms(pos, Black));

    e.score = pairSub(sum[White], sum[Black]);
    return e.score;
}
