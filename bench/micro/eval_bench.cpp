// Evaluations per second over positions from random games, with the pawn table and the
// evaluation cache emptied before every pass (cold), and with both left filled (warm).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "board/fen.h"
#include "eval/eval_cache.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawn_table.h"
#include "movegen/legal.h"
#include "search/startup.h"

namespace {

const char* const Roots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
};

// The built-in evaluation's tables.
const EvalTables& tables() {
    static const EvalTables* const built = [] {
        EvalTables* t = new EvalTables();
        defaultEvalTables(*t);
        return t;
    }();
    return *built;
}

// A position with the running sum the search would hand the evaluation.
struct Evaluated {
    Position pos;
    ScorePair psq;
};

// 4096 positions: the first 64 plies of 16 random games from each root, each position standalone
// with its sums. Random games keep the pawn structures varied, so a cold pass misses in the pawn
// table as often as a real search does after a change of position.
std::vector<Evaluated> benchPositions() {
    initTables();
    std::vector<Evaluated> out;
    std::mt19937 rng(4242u);
    for (const char* fen : Roots) {
        Position root;
        readFen(root, fen);
        for (int game = 0; game < 16; game++) {
            Position line[65];
            line[0] = root;
            for (int ply = 0; ply < 64; ply++) {
                Move legal[MaxMoves];
                const int n = genLegalMoves(line[ply], legal);
                if (n == 0) break;
                makeMove(line[ply], line[ply + 1], legal[rng() % n]);
                Position p = line[ply + 1];
                p.prev = nullptr;
                out.push_back({p, psqSum(p, tables())});
            }
        }
    }
    return out;
}

const std::vector<Evaluated>& positions() {
    static const std::vector<Evaluated> all = benchPositions();
    return all;
}

// The caches of one evaluator, as a search worker has them.
EvalCaches& caches() {
    static EvalCaches* const owned = new EvalCaches();
    return *owned;
}

void evaluateCold(benchmark::State& state) {
    const std::vector<Evaluated>& all = positions();
    int64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearEvalCaches(caches(), tables());
        state.ResumeTiming();
        for (const Evaluated& e : all) sum += evaluate(e.pos, e.psq, tables(), caches());
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
}

// Pawn table warm, evaluation cache cold: the usual case inside a search, where the pawn
// structure repeats far more often than the whole position.
void evaluatePawnsWarm(benchmark::State& state) {
    const std::vector<Evaluated>& all = positions();
    int64_t sum = 0;
    for (const Evaluated& e : all) sum += evaluate(e.pos, e.psq, tables(), caches());
    for (auto _ : state) {
        state.PauseTiming();
        clearEvalCache(caches().scores);
        state.ResumeTiming();
        for (const Evaluated& e : all) sum += evaluate(e.pos, e.psq, tables(), caches());
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(all.size()));
}

}  // namespace

BENCHMARK(evaluateCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(evaluatePawnsWarm)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
