// The evaluation trace against the engine and the slow reference: its pawn groups are evalPawns'
// score and passer lists, its piece groups sum to evalPieces, and both are the reference's too
// (the trace runs the engine's own pawn and piece code, so the reference is the check that does
// not share it); its material and board-wide groups are the reference's for each side, the
// passer details add up to the passed-pawn groups, the groups add up to the pair evaluate
// blends, and the trace ends at evaluate's score. Each parameter alone reaches only the groups
// it belongs to.
#include "eval/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "eval/eval_cache.h"
#include "eval/eval_support.h"
#include "eval/evaluate.h"
#include "eval/pawn_table.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/reference_eval.h"
#include "search/bench.h"

namespace {

// Fixture positions of the evaluation and bench tests, the perft trees with random games from
// their roots, and random endings (king and pawn against king among them).
std::vector<Position> traceCorpus() {
    std::vector<Position> out = mirrorCorpus();
    for (const char* fen : EvalFixtureFens) out.push_back(fenPosition(fen));
    for (const char* fen : BenchPositions) out.push_back(fenPosition(fen));
    const std::vector<Position> endings = randomEndings(1500);
    out.insert(out.end(), endings.begin(), endings.end());
    return out;
}

std::string fenOf(const Position& pos) {
    char fen[FenBufferSize];
    writeFen(pos, fen);
    return fen;
}

std::string text(ScorePair p) { return std::to_string(pairMg(p)) + "/" + std::to_string(pairEg(p)); }

ScorePair word(refeval::Lanes l) { return refeval::wordOf(l); }

// One side's material and square values by the reference's own square tables, in its favour.
ScorePair referenceMaterial(const refeval::Tables& t, const refeval::Board& b, int c) {
    refeval::Lanes sum;
    for (int sq = 0; sq < 64; sq++)
        if (b.colour[sq] == c) sum += t.psq[c][b.kind[sq]][sq];
    return c == White ? word(sum) : pairNeg(word(sum));
}

// Checks one position under the engine's tables e and the reference's t (of the same parameters)
// and counts failures; the first few are reported in full.
class TraceCheck {
public:
    TraceCheck(const EvalTables& engine, const refeval::Tables& tables) : e(engine), t(tables) {}

    void check(const Position& pos) {
        checked++;
        EvalTrace trace;
        const int traced = traceEvaluate(pos, e, trace);
        expect(pos, "score", std::to_string(traced), std::to_string(evaluate(pos, e)));
        if (trace.kpk) {
            expect(pos, "bitbase", std::to_string(trace.kpkValue), std::to_string(evalKPK(pos)));
            return;
        }

        testCaches().pawns.entries[pos.pawnkey & PawnTableMask].key = 0;
        PawnEntry* entry = nullptr;
        const ScorePair pawns = evalPawns(pos, e, testCaches().pawns, entry);
        const PawnTrace& p = trace.pawns;
        ScorePair pawnSides[2];
        for (int c = White; c <= Black; c++) {
            pawnSides[c] = pairAdd(pairAdd(p.structure[c], p.passed[c]), p.king[c]);
            const uint8_t* list = c == White ? entry->whitePassers : entry->blackPassers;
            expect(pos, "passer list", std::string(list, list + 8),
                   std::string(p.advanced[c], p.advanced[c] + 8));
        }
        expect(pos, "pawn groups", text(pairSub(pawnSides[White], pawnSides[Black])), text(pawns));

        const refeval::Board b = refeval::boardOf(pos);
        const refeval::PawnResult referencePawns = refeval::pawnTerms(t, b);
        expect(pos, "pawn groups against the reference", text(pairSub(pawnSides[White], pawnSides[Black])),
               text(word(referencePawns.score)));
        for (int c = White; c <= Black; c++)
            expect(pos, "passer list against the reference", std::string(p.advanced[c], p.advanced[c] + 8),
                   std::string(referencePawns.passers[c], referencePawns.passers[c] + 8));
        checkPassers(pos, b, trace);

        ScorePair expected = pairAdd(psqSum(pos, e), pawns);
        for (int c = White; c <= Black; c++) {
            int signature = 0;
            const ScorePair pieces = evalPieces(pos, e, c, *entry, signature);
            const PieceTrace& q = trace.pieces[c];
            const ScorePair groups =
                pairAdd(pairAdd(pairAdd(q.passed, q.mobility), pairAdd(q.kingAttack, q.rooks)), q.pawnCount);
            expect(pos, "piece groups", text(groups) + " sig " + std::to_string(q.signature),
                   text(pieces) + " sig " + std::to_string(signature));
            const refeval::PieceResult referencePieces = refeval::pieceTerms(t, b, c, referencePawns);
            expect(pos, "piece groups against the reference",
                   text(groups) + " sig " + std::to_string(q.signature),
                   text(word(referencePieces.score)) + " sig " + std::to_string(referencePieces.signature));

            expect(pos, "material", text(trace.group[TraceMaterial][c]), text(referenceMaterial(t, b, c)));
            ScorePair board = 0;
            for (int g = TraceThreats; g <= TraceBishopPair; g++) board = pairAdd(board, trace.group[g][c]);
            const ScorePair referenceBoard = word(refeval::boardTerms(t, b, c));
            expect(pos, "board-wide groups", text(board), text(referenceBoard));

            const ScorePair side = pairAdd(pieces, referenceBoard);
            expected = c == White ? pairAdd(expected, side) : pairSub(expected, side);
        }
        ScorePair groups = 0;
        for (int g = 0; g < TraceGroupCount; g++)
            groups = pairAdd(groups, pairSub(trace.group[g][White], trace.group[g][Black]));
        expect(pos, "total", text(trace.total), text(expected));
        expect(pos, "groups summed", text(groups), text(trace.total));
    }

    int checked = 0;
    int failures = 0;

private:
    // Each passer line of the eval tool against the passed-pawn groups and the reference: a
    // passer's value and its own king's share count for its side and the other king's share for
    // the other side, and together they are the pawn terms' passed group; the advanced ones
    // come in the order of the passer list, their next step (free or stuck, as the reference's
    // exchange judges it, with the reference's value) making up the piece terms' passed group.
    void checkPassers(const Position& pos, const refeval::Board& b, const EvalTrace& trace) {
        ScorePair pawnShare[2] = {0, 0}, stepShare[2] = {0, 0};
        for (int c = White; c <= Black; c++) {
            const int king = kingSquare(pos, c), enemyKing = kingSquare(pos, c ^ 1);
            std::string listed;
            for (int i = 0; i < trace.pawns.passerCount[c]; i++) {
                const PasserTrace& x = trace.pawns.passers[c][i];
                const int stop = c == White ? x.square + 8 : x.square - 8;
                pawnShare[c] = pairAdd(pairAdd(pawnShare[c], x.value), x.ownKing);
                pawnShare[c ^ 1] = pairAdd(pawnShare[c ^ 1], x.enemyKing);
                expect(pos, "passer value and distances",
                       text(x.value) + " " + std::to_string(x.ownDistance) + " "
                           + std::to_string(x.enemyDistance),
                       text(word(t.passer[c][x.square])) + " " + std::to_string(refeval::distance(king, stop))
                           + " " + std::to_string(refeval::distance(enemyKing, stop)));
                if (!x.advanced) {
                    expect(pos, "step of a passer not advanced",
                           std::to_string(x.stuck) + " " + text(x.advance), "0 0/0");
                    continue;
                }
                listed.push_back(char(x.square));
                stepShare[c] = pairAdd(stepShare[c], x.advance);
                const bool stuck = b.colour[stop] >= 0 || refeval::exchange(b, x.square, stop) < 0;
                const refeval::Lanes value = stuck ? t.passerStuck[c][x.square] : t.passerFree[c][x.square];
                expect(pos, "passer step", std::to_string(x.stuck) + " " + text(x.advance),
                       std::to_string(stuck) + " " + text(word(value)));
            }
            const uint8_t* list = trace.pawns.advanced[c];
            expect(pos, "advanced passers", listed, std::string(list, std::find(list, list + 8, 0)));
        }
        for (int c = White; c <= Black; c++) {
            expect(pos, "passers summed", text(pawnShare[c]), text(trace.pawns.passed[c]));
            expect(pos, "passer steps summed", text(stepShare[c]), text(trace.pieces[c].passed));
        }
    }

    void expect(const Position& pos, const char* what, const std::string& got, const std::string& want) {
        if (got == want) return;
        if (++failures <= 8)
            ADD_FAILURE() << what << " of " << fenOf(pos) << ": trace " << got << ", engine " << want;
    }

    const EvalTables& e;
    const refeval::Tables& t;
};

TEST(Trace, AgreesWithTheEngineAndTheReference) {
    const refeval::Tables t = refeval::makeTables(builtInTables().params);
    TraceCheck check(builtInTables(), t);
    int bitbase = 0;
    for (const Position& pos : traceCorpus()) {
        check.check(pos);
        EvalTrace trace;
        traceEvaluate(pos, builtInTables(), trace);
        bitbase += trace.kpk;
    }
    EXPECT_EQ(check.failures, 0) << "of " << check.checked << " positions";
    EXPECT_GT(bitbase, 10);
}

// Every default moved by up to twice its size (and at least 30) either way, a few lanes 0.
TEST(Trace, AgreesUnderRandomParameterSets) {
    const std::vector<Position> corpus = traceCorpus();
    std::mt19937 rng(6502u);
    auto lane = [&](int value) {
        if (rng() % 10 == 0) return 0;
        const int span = 2 * std::abs(value) + 30;
        return value + int(rng() % unsigned(2 * span + 1)) - span;
    };
    for (int set = 0; set < 6; set++) {
        EvalTables e = {};
        for (int i = 0; i < EvalParamCount; i++)
            e.params[i] = makePair(lane(EvalParamTable[i].mg), lane(EvalParamTable[i].eg));
        buildEvalTables(e);
        const refeval::Tables t = refeval::makeTables(e.params);
        TraceCheck check(e, t);
        for (size_t i = set; i < corpus.size(); i += 5) check.check(corpus[i]);
        EXPECT_EQ(check.failures, 0) << "parameter set " << set << ", of " << check.checked << " positions";
    }
}

// With a single parameter alive, only its groups can be non-zero, and each of them is somewhere in
// the corpus: a term added to the wrong group, or to none, shows here although the sums agree.
TEST(Trace, EachParameterReachesOnlyItsGroups) {
    const struct {
        std::vector<EvalParamIndex> params;
        std::vector<TraceGroup> groups;
    } rows[] = {
        {{P_pval, P_nval, P_bval, P_rval, P_qval, P_ptabm, P_ntabm, P_btabm, P_rtabm, P_qtabm, P_ktabm},
         {TraceMaterial}},
        {{P_pdoubled, P_predundant, P_islands, P_isoh, P_isoo, P_duofended, P_pbkwd, P_blockedopen},
         {TracePawns}},
        {{P_kppdist}, {TracePassers}},
        {{P_passed, P_ppinc}, {TracePassers, TracePawns}},  // candidates are worth part of a passer
        {{P_luftp, P_ksdefm, P_ksattm, P_ksarea}, {TraceKingSafety}},
        {{P_nmob, P_bmob, P_rmob, P_qmob}, {TraceMobility}},
        {{P_ropen, P_rhalf, P_rook7th, P_rpair, P_qpair}, {TraceRooks}},
        {{P_nwp, P_bwp, P_rwp}, {TracePawnCount}},
        {{P_pthreat}, {TraceThreats}},
        {{P_outpost}, {TraceOutposts}},
        {{P_pmob}, {TraceBlocked}},
        {{P_minorbehind}, {TraceMinorBehind}},
        {{P_bpair}, {TraceBishopPair}},
    };
    std::vector<bool> covered(EvalParamCount, false);
    covered[P_hmb] = true;  // the side-to-move bonus is no group: it comes after the scale steps
    for (const auto& row : rows)
        for (EvalParamIndex param : row.params) covered[param] = true;
    for (int i = 0; i < EvalParamCount; i++)
        EXPECT_TRUE(covered[i]) << EvalParamTable[i].name << " has no group";

    std::vector<Position> corpus;
    const std::vector<Position> all = traceCorpus();
    for (size_t i = 0; i < all.size(); i += 4) corpus.push_back(all[i]);
    for (const auto& row : rows) {
        for (EvalParamIndex param : row.params) {
            const OnlyParams only({param});
            bool reached[TraceGroupCount] = {};
            for (const Position& pos : corpus) {
                EvalTrace trace;
                traceEvaluate(pos, only, trace);
                for (int g = 0; g < TraceGroupCount; g++)
                    reached[g] = reached[g] || trace.group[g][White] || trace.group[g][Black];
            }
            for (int g = 0; g < TraceGroupCount; g++) {
                const bool expected = std::find(row.groups.begin(), row.groups.end(), g) != row.groups.end();
                EXPECT_EQ(reached[g], expected) << EvalParamTable[param].name << " in group " << g;
            }
        }
    }
}

}  // namespace
