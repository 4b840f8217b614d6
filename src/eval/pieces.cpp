#include "eval/pieces.h"

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/params.h"
#include "movegen/see.h"

namespace {

// What reaching the squares around the enemy king adds to the attack weight, per piece.
constexpr int KnightWeight = 9, BishopWeight = 4, RookWeight = 6, QueenWeight = 5;
constexpr int LastAttackEntry = 95;

}  // namespace

ScorePair evalPieces(const Position& pos, int c, const PawnEntry& entry, int& signature) {
    const int o = c ^ 1;
    const Bitboard occ = occupancy(pos);
    const Bitboard ownPawns = pos.pieces[c][Pawn], enemyPawns = pos.pieces[o][Pawn];
    const Bitboard enemyPieces = pos.pieces[o][0] & ~enemyPawns;
    const Bitboard mobile = ~ownPawns & (~pawnAttacks(o, enemyPawns) | enemyPieces);
    const Bitboard zone = KingAttacks[kingSquare(pos, o)];
    const int pawnCount = popcount(ownPawns);
    ScorePair s = 0;
    int weight = 0, sig = 0;

    // Advanced passers: a stop square that is occupied, or that the exchange says costs the
    // pawn, holds it back. The exchange is always worked out for the side to move.
    const uint8_t* passers = c == White ? entry.whitePassers : entry.blackPassers;
    for (int i = 0; i < 8 && passers[i]; i++) {
        const int sq = passers[i];
        const int stop = c == White ? sq + 8 : sq - 8;
        const bool stuck = (occ & bit(stop)) || see(pos, Move(sq * 64 + stop), 0) < 0;
        s = pairAdd(s, stuck ? passerStuckTable[c][sq] : passerFreeTable[c][sq]);
    }

    for (Bitboard b = pos.pieces[c][Knight]; b;) {
        const Bitboard a = KnightAttacks[popLowest(b)];
        s = pairAdd(s, knightMob[popcount(a & mobile)]);
        if (a & zone) weight += KnightWeight;
        sig += 24;
        s = pairAdd(s, nwpTable[pawnCount]);
    }

    for (Bitboard b = pos.pieces[c][Bishop]; b;) {
        const int sq = popLowest(b);
        const Bitboard a = bishopAttacks(sq, occ);
        s = pairAdd(s, bishopMob[popcount(a & mobile)]);
        if (a & zone) weight += BishopWeight;
        sig += 28;
        const Bitboard same = (bit(sq) & DarkSquares) ? DarkSquares : LightSquares;
        s = pairAdd(s, bwpNegTable[popcount(ownPawns & same)]);
        s = pairAdd(s, bwpTable[popcount(ownPawns & ~same)]);
    }

    const bool kingOnBackRank = rankOf(kingSquare(pos, o)) == (c == White ? 7 : 0);
    const Bitboard seventh = c == White ? Rank7Bits : Rank2Bits;
    int rooks = 0;
    for (Bitboard b = pos.pieces[c][Rook]; b;) {
        const int sq = popLowest(b);
        const Bitboard a = rookAttacks(sq, occ);
        rooks++;
        if (kingOnBackRank && (bit(sq) & seventh)) s = pairAdd(s, EvalParams[P_rook7th]);
        s = pairAdd(s, rwpTable[pawnCount]);
        const Bitboard file = FileABits << fileOf(sq);
        if (!(file & ownPawns)) s = pairAdd(s, EvalParams[(file & enemyPawns) ? P_rhalf : P_ropen]);
        s = pairAdd(s, rookMob[popcount(a & mobile)]);
        if (a & zone) weight += RookWeight;
        sig += 40;
    }

    int queens = 0;
    for (Bitboard b = pos.pieces[c][Queen]; b;) {
        const int sq = popLowest(b);
        const Bitboard d = bishopAttacks(sq, occ), r = rookAttacks(sq, occ);
        queens++;
        s = pairAdd(s, queenMob[popcount(d & mobile) + popcount(r & mobile)]);
        if ((d | r) & zone) weight += QueenWeight;
        sig += 72;
    }

    if (rooks >= 2) s = pairAdd(s, EvalParams[P_rpair]);
    if (queens && rooks) s = pairAdd(s, EvalParams[P_qpair]);
    s = pairAdd(s, kingAttackTable[weight < LastAttackEntry ? weight : LastAttackEntry]);

    signature = sig;
    return s;
}
