#include "eval/pieces.h"

#include <cassert>

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/params.h"
#include "eval/term_trace.h"
#include "movegen/see.h"

namespace {

// What reaching the squares around the enemy king adds to the attack weight, per piece.
constexpr int KnightWeight = 9, BishopWeight = 4, RookWeight = 6, QueenWeight = 5;
constexpr int LastAttackEntry = 95;

// The terms below are written once and shown to a sink as they are added: evalPieces passes
// NoTrace, whose calls are empty and vanish, and tracePieces one that files every term by
// group. term() gets a share of a group; advance() tells how the i-th advanced passer fared and
// what it got (that value also goes to term()); attackWeight() gets the weight before it is
// held to the table's last entry.
struct NoTrace {
    void term(TraceGroup, ScorePair) {}
    void advance(int, bool, ScorePair) {}
    void attackWeight(int) {}
};

struct PieceTraceSink {
    PieceTrace& out;

    void term(TraceGroup group, ScorePair v) {
        ScorePair& sum = sumOf(group);
        sum = pairAdd(sum, v);
    }
    ScorePair& sumOf(TraceGroup group) {
        switch (group) {
        case TraceMobility: return out.mobility;
        case TraceKingSafety: return out.kingAttack;
        case TraceRooks: return out.rooks;
        case TracePawnCount: return out.pawnCount;
        default: assert(group == TracePassers); return out.passed;
        }
    }
    void advance(int i, bool stuck, ScorePair v) {
        out.stuck[i] = stuck;
        out.advance[i] = v;
    }
    void attackWeight(int weight) { out.attackWeight = weight; }
};

// evalPieces, with every term shown to the sink. Forced inline into both callers so that
// evalPieces keeps the whole body as one function: left alone, the compiler keeps the body
// apart and folds the then tiny evalPieces into evaluate, which costs evaluate instructions.
template <class Sink>
[[gnu::always_inline]] inline ScorePair pieceTerms(const Position& pos, const EvalTables& t, int c,
                                                   const PawnEntry& entry, int& signature, Sink sink) {
    const int o = c ^ 1;
    const Bitboard occ = occupancy(pos);
    const Bitboard ownPawns = pos.pieces[c][Pawn], enemyPawns = pos.pieces[o][Pawn];
    const Bitboard enemyPieces = pos.pieces[o][0] & ~enemyPawns;
    const Bitboard mobile = ~ownPawns & (~pawnAttacks(o, enemyPawns) | enemyPieces);
    const Bitboard zone = KingAttacks[kingSquare(pos, o)];
    const int pawnCount = popcount(ownPawns);
    ScorePair s = 0;
    int weight = 0, sig = 0;
    auto add = [&](TraceGroup group, ScorePair v) {
        s = pairAdd(s, v);
        sink.term(group, v);
    };

    // Advanced passers: a stop square that is occupied, or that the exchange says costs the
    // pawn, holds it back. The exchange is always worked out for the side to move.
    const uint8_t* passers = c == White ? entry.whitePassers : entry.blackPassers;
    for (int i = 0; i < 8 && passers[i]; i++) {
        const int sq = passers[i];
        const int stop = c == White ? sq + 8 : sq - 8;
        const bool stuck = (occ & bit(stop)) || see(pos, Move(sq * 64 + stop), 0) < 0;
        const ScorePair v = stuck ? t.passerStuckTable[c][sq] : t.passerFreeTable[c][sq];
        add(TracePassers, v);
        sink.advance(i, stuck, v);
    }

    for (Bitboard b = pos.pieces[c][Knight]; b;) {
        const Bitboard a = KnightAttacks[popLowest(b)];
        add(TraceMobility, t.knightMob[popcount(a & mobile)]);
        if (a & zone) weight += KnightWeight;
        sig += 24;
        add(TracePawnCount, t.nwpTable[pawnCount]);
    }

    for (Bitboard b = pos.pieces[c][Bishop]; b;) {
        const int sq = popLowest(b);
        const Bitboard a = bishopAttacks(sq, occ);
        add(TraceMobility, t.bishopMob[popcount(a & mobile)]);
        if (a & zone) weight += BishopWeight;
        sig += 28;
        const Bitboard same = (bit(sq) & DarkSquares) ? DarkSquares : LightSquares;
        add(TracePawnCount, t.bwpNegTable[popcount(ownPawns & same)]);
        add(TracePawnCount, t.bwpTable[popcount(ownPawns & ~same)]);
    }

    const bool kingOnBackRank = rankOf(kingSquare(pos, o)) == (c == White ? 7 : 0);
    const Bitboard seventh = c == White ? Rank7Bits : Rank2Bits;
    int rooks = 0;
    for (Bitboard b = pos.pieces[c][Rook]; b;) {
        const int sq = popLowest(b);
        const Bitboard a = rookAttacks(sq, occ);
        rooks++;
        if (kingOnBackRank && (bit(sq) & seventh)) add(TraceRooks, t.params[P_rook7th]);
        add(TracePawnCount, t.rwpTable[pawnCount]);
        const Bitboard file = FileABits << fileOf(sq);
        if (!(file & ownPawns)) add(TraceRooks, t.params[(file & enemyPawns) ? P_rhalf : P_ropen]);
        add(TraceMobility, t.rookMob[popcount(a & mobile)]);
        if (a & zone) weight += RookWeight;
        sig += 40;
    }

    int queens = 0;
    for (Bitboard b = pos.pieces[c][Queen]; b;) {
        const int sq = popLowest(b);
        const Bitboard d = bishopAttacks(sq, occ), r = rookAttacks(sq, occ);
        queens++;
        add(TraceMobility, t.queenMob[popcount(d & mobile) + popcount(r & mobile)]);
        if ((d | r) & zone) weight += QueenWeight;
        sig += 72;
    }

    if (rooks >= 2) add(TraceRooks, t.params[P_rpair]);
    if (queens && rooks) add(TraceRooks, t.params[P_qpair]);
    add(TraceKingSafety, t.kingAttackTable[weight < LastAttackEntry ? weight : LastAttackEntry]);
    sink.attackWeight(weight);

    signature = sig;
    return s;
}

}  // namespace

ScorePair evalPieces(const Position& pos, const EvalTables& t, int c, const PawnEntry& entry, int& signature) {
    return pieceTerms(pos, t, c, entry, signature, NoTrace{});
}

void tracePieces(const Position& pos, const EvalTables& t, int c, const PawnEntry& entry, PieceTrace& out) {
    out = {};
    pieceTerms(pos, t, c, entry, out.signature, PieceTraceSink{out});
}
