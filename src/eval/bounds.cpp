#include "eval/bounds.h"

#include <algorithm>
#include <cstdlib>

#include "board/score_pair.h"

namespace {

// The most men of a kind both sides together can have: a side has eight pawns, and of a piece
// two (one queen) and eight promoted, and one king.
constexpr int64_t MostOfKind[7] = {0, 16, 20, 20, 20, 18, 2};

int64_t laneOf(ScorePair p, bool endgame) { return std::llabs(int64_t(endgame ? pairEg(p) : pairMg(p))); }

int64_t largest(const ScorePair* table, int size, bool endgame) {
    int64_t most = 0;
    for (int i = 0; i < size; i++) most = std::max(most, laneOf(table[i], endgame));
    return most;
}

// The bound of one lane: each term's largest entry times the most times a position adds it, both
// sides together (white's terms are added and black's taken away, so the two only add up).
int64_t laneBound(const EvalTables& t, bool endgame) {
    const auto most = [&](const ScorePair* table, int size) { return largest(table, size, endgame); };
    const auto param = [&](int index) { return laneOf(t.params[index], endgame); };
    int64_t sum = 0;

    // Material and squares: every man's value.
    for (int kind = Pawn; kind <= King; kind++)
        sum += MostOfKind[kind] * std::max(most(t.psq[White][kind], 64), most(t.psq[Black][kind], 64));

    // Pawn structure, once a side each (the counts are in the tables' index).
    sum += 2
         * (most(t.islandTable, 256) + most(t.pdoubledTable, 9) + most(t.predundantTable, 18)
            + most(t.isohTable, 9) + most(t.isooTable, 9) + most(t.duofendedTable, 9) + most(t.pbkwdTable, 9)
            + most(t.blockedopenTable, 9));
    // Passers (eight a side), each with its two king distances, its step forward (free or stuck) and
    // candidates (eight a side).
    const int64_t passer = std::max(most(t.passerTable[White], 64), most(t.passerTable[Black], 64));
    const int64_t step = std::max({most(t.passerFreeTable[White], 64), most(t.passerFreeTable[Black], 64),
                                   most(t.passerStuckTable[White], 64), most(t.passerStuckTable[Black], 64)});
    const int64_t candidate = std::max(most(t.candidateTable[White], 64), most(t.candidateTable[Black], 64));
    sum += 16 * (passer + 2 * most(t.passerKingTable, 8) + step + candidate);
    // King shelter (the pawn on the king's file counts twice: nine shares from six pawns), storm
    // (six pawns) and the escape square, a side each.
    sum += 2 * (9 * most(t.shelterTable, 8) + 6 * most(t.stormTable, 8) + param(P_luftp));

    // Pieces: mobility, the attack on the king, rooks and queens, the pawn-count adjustments.
    sum += MostOfKind[Knight] * most(t.knightMob, 16) + MostOfKind[Bishop] * most(t.bishopMob, 16)
         + MostOfKind[Rook] * most(t.rookMob, 16) + MostOfKind[Queen] * most(t.queenMob, 32);
    sum += 2 * most(t.kingAttackTable, 96);
    sum += MostOfKind[Rook] * (param(P_rook7th) + std::max(param(P_ropen), param(P_rhalf)))
         + 2 * (param(P_rpair) + param(P_qpair));
    sum += MostOfKind[Knight] * most(t.nwpTable, 9)
         + MostOfKind[Bishop] * 2 * std::max(most(t.bwpTable, 9), most(t.bwpNegTable, 9))
         + MostOfKind[Rook] * most(t.rwpTable, 9);

    // Board-wide terms, once a side each.
    sum += 2
         * (most(t.pthreatTable, 18) + most(t.outpostTable, 18) + most(t.pmobTable, 9)
            + most(t.minorbehindTable, 9) + param(P_bpair));
    return sum;
}

}  // namespace

LaneBounds evalSumBound(const EvalTables& t) { return {laneBound(t, false), laneBound(t, true)}; }

LaneBounds paramSumBound(const ScorePair* params, int index) {
    EvalTables* alone = new EvalTables();
    alone->params[index] = params[index];
    buildEvalTables(*alone);
    const LaneBounds bound = evalSumBound(*alone);
    delete alone;
    return bound;
}
