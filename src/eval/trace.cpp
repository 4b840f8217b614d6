/*
 * Rebuilds one evaluation as a breakdown, filling an EvalTrace as it goes. King and pawn against
 * king is answered early from the bitbase. Otherwise the pawn trace runs first, because its
 * advanced-passer lists feed the piece trace. Both sides' shares then collect in trace.group,
 * whose white-minus-black sum finishScore turns into the returned score.
 */
#include "eval/trace.h"

#include <cstring>

#include "board/score_pair.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

// The pawn and piece groups come from tracePawns and tracePieces, the board-wide groups from
// addBoardTerms and the ending case from scaleEnding: the engine's own code throughout.

namespace {

// The material-and-square values of colour c's men, in c's favour.
ScorePair materialOf(const Position& pos, const EvalTables& t, int c) {
    const ScorePair s = psqOfColour(pos, t, c);
    // The psq values are white positive, so black's sum is negated to count in black's favour.
    return c == White ? s : pairNeg(s);
}

}  // namespace

int traceEvaluate(const Position& pos, const EvalTables& t, EvalTrace& trace) {
    // Clearing matters twice: the groups below accumulate onto zero, and the early return leaves
    // them zero.
    trace = {};
    trace.pawnCount[White] = popcount(pos.pieces[White][Pawn]);
    trace.pawnCount[Black] = popcount(pos.pieces[Black][Pawn]);
    trace.phase = pos.phase;

    if (isKingPawnKing(pos, trace.pawnCount[White] + trace.pawnCount[Black])) {
        trace.kpk = true;
        trace.kpkValue = evalKPK(pos);
        trace.score = sideToMove(pos) ? -trace.kpkValue : trace.kpkValue;
        return trace.score;
    }

    tracePawns(pos, t, trace.pawns);
    // A stand-alone entry, not one from the pawn table; tracePieces reads only its passer lists.
    PawnEntry lists{};
    std::memcpy(lists.whitePassers, trace.pawns.advanced[White], sizeof lists.whitePassers);
    std::memcpy(lists.blackPassers, trace.pawns.advanced[Black], sizeof lists.blackPassers);
    for (int c = White; c <= Black; c++) {
        PieceTrace& p = trace.pieces[c];
        tracePieces(pos, t, c, lists, p);
        // Both lists run in increasing square order, but p's holds only advanced passers. If just
        // the second of two passers is advanced, it takes p.stuck[0].
        for (int i = 0, listed = 0; i < trace.pawns.passerCount[c]; i++) {
            PasserTrace& passer = trace.pawns.passers[c][i];
            if (!passer.advanced) continue;
            passer.stuck = p.stuck[listed];
            passer.advance = p.advance[listed++];
        }

        auto add = [&](int group, ScorePair v) { trace.group[group][c] = pairAdd(trace.group[group][c], v); };
        add(TraceMaterial, materialOf(pos, t, c));
        add(TracePawns, trace.pawns.structure[c]);
        add(TracePassers, trace.pawns.passed[c]);
        add(TracePassers, p.passed);
        add(TraceKingSafety, trace.pawns.king[c]);
        add(TraceKingSafety, p.kingAttack);
        add(TraceMobility, p.mobility);
        add(TraceRooks, p.rooks);
        add(TracePawnCount, p.pawnCount);
    }

    auto& g = trace.group;
    // Indexed by BoardTerm, so the order here must follow that enum.
    static constexpr TraceGroup Groups[] = {TraceThreats, TraceOutposts, TraceBlocked, TraceMinorBehind,
                                            TraceBishopPair};
    ScorePair whiteSum = 0, blackSum = 0;
    addBoardTerms(pos, t, whiteSum, blackSum, [&](BoardTerm term, int c, ScorePair v) {
        g[Groups[term]][c] = pairAdd(g[Groups[term]][c], v);
    });

    for (int group = 0; group < TraceGroupCount; group++)
        trace.total = pairAdd(trace.total, pairSub(g[group][White], g[group][Black]));

    const int sigWhite = trace.pieces[White].signature, sigBlack = trace.pieces[Black].signature;
    const Bitboard bishops = pos.pieces[White][Bishop] | pos.pieces[Black][Bishop];
    // Only a bishop's 28 is not a multiple of 8, so a remainder of 4 means an odd number of
    // bishops: 28 & 7 is 4, 56 & 7 is 0.
    trace.oppositeBishops =
        (sigWhite & 7) == 4 && (sigBlack & 7) == 4 && (bishops & DarkSquares) && (bishops & LightSquares);
    trace.score = finishScore(pos, t, trace.total, sigWhite, sigBlack, trace.pawnCount[White],
                              trace.pawnCount[Black], trace.steps);
    // Needs steps.g, so it comes after the finishScore call that is handed trace.steps.
    trace.weighted = blendLanes(pairMg(trace.total), pairEg(trace.total), trace.steps.g, 1.0);
    return trace.score;
}
