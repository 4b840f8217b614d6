// Cost of one call of each move-generation building block, in nanoseconds (the Time column),
// over the positions of small perft trees of three classic positions: every position reached in
// at most two plies from the start position, Kiwipete and the rook-and-pawns ending, and for the
// evasion generator every position in check reached in at most four plies. Each benchmark steps
// through its fixed list one entry per iteration, so the figure is an average over the list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "board/check.h"
#include "board/fen.h"
#include "movegen/generate.h"
#include "movegen/history.h"
#include "movegen/legal.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "movegen/tactical.h"
#include "search/startup.h"

namespace {

// The history the quiet moves are ordered by, filled with counts below (as a search would leave it).
HistoryTable& benchHistory() {
    static HistoryTable* const table = new HistoryTable();
    return *table;
}

const char* const Roots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
};

constexpr int TreeDepth = 2;   // plies below each root for the general list
constexpr int CheckDepth = 4;  // plies searched for positions in check
constexpr size_t ChecksPerRoot = 1000;

struct PosMove {
    uint32_t index;  // into the general list
    Move move;
};

struct Corpus {
    std::vector<Position> all;      // every node of the trees, roots included
    std::vector<Position> checks;   // nodes whose side to move is in check
    std::vector<PosMove> moves;     // every pseudo-legal move of every node of `all`
    std::vector<PosMove> captures;  // ordinary captures (what the picker hands to the exchange test)
    std::vector<Move> hash;         // per node of `all`: a legal move to serve as the hash move
    std::vector<Move> killer1;      // per node: a quiet legal move, or 0
    std::vector<Move> killer2;      // per node: a move of a neighbouring node (often unplayable)
};

Position standalone(const Position& p) {
    Position s = p;
    s.prev = nullptr;
    s.incheck = kingAttacked(s, s.ctm & 1);
    return s;
}

void walk(const Position& pos, int depth, int limit, size_t checkLimit, Corpus& c) {
    if (depth <= TreeDepth) c.all.push_back(standalone(pos));
    if (pos.incheck && c.checks.size() < checkLimit) c.checks.push_back(standalone(pos));
    if (depth == limit) return;
    forEachLegalMove(pos, [&](Move, const Position& made) {
        Position child = made;
        child.incheck = kingAttacked(child, sideToMove(child));
        walk(child, depth + 1, limit, checkLimit, c);
    });
}

const Corpus& corpus() {
    static const Corpus c = [] {
        initTables();
        Corpus out;
        for (const char* fen : Roots) {
            Position root;
            readFen(root, fen);
            walk(root, 0, CheckDepth, out.checks.size() + ChecksPerRoot, out);
        }
        std::mt19937 rng(20240601u);
        for (uint32_t i = 0; i < out.all.size(); i++) {
            const Position& p = out.all[i];
            Move list[MaxMoves], legal[MaxMoves], quiet[MaxMoves];
            const int count = genAllMoves(p, list);
            int nl = 0, nq = 0;
            Position child;
            for (int k = 0; k < count; k++) {
                out.moves.push_back({i, list[k]});
                const bool capture = (occupancy(p) & bit(moveTo(list[k]))) != 0;
                if (capture && moveKind(list[k]) == Ordinary) out.captures.push_back({i, list[k]});
                if (!makeLegalMove(p, child, list[k])) continue;
                legal[nl++] = list[k];
                if (!capture && moveKind(list[k]) == Ordinary) quiet[nq++] = list[k];
            }
            out.hash.push_back(nl ? legal[rng() % nl] : 0);
            out.killer1.push_back(nq ? quiet[rng() % nq] : 0);
        }
        for (size_t i = 0; i < out.all.size(); i++)
            out.killer2.push_back(out.killer1[(i + 1) % out.all.size()]);
        // Quiet moves are ordered by history; empty tables would leave the sort nothing to do.
        for (auto& side : benchHistory().counts)
            for (auto& kind : side)
                for (auto& from : kind)
                    for (HistoryCounts& entry : from) {
                        entry.good = uint32_t(rng() % 4096);
                        entry.bad = uint32_t(rng() % 4096);
                    }
        return out;
    }();
    return c;
}

template <int (*Gen)(const Position&, Move*)>
void generator(benchmark::State& state, const std::vector<Position>& list) {
    Move moves[MaxMoves];
    size_t i = 0, produced = 0;
    for (auto _ : state) {
        const int n = Gen(list[i], moves);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
        produced += size_t(n);
        if (++i == list.size()) i = 0;
    }
    state.counters["positions"] = double(list.size());
    state.counters["moves/call"] = double(produced) / double(state.iterations());
}

void genAllMovesBench(benchmark::State& state) { generator<genAllMoves>(state, corpus().all); }
void genCapturesBench(benchmark::State& state) { generator<genCaptures>(state, corpus().all); }
void genCapturesChecksBench(benchmark::State& state) { generator<genCapturesChecks>(state, corpus().all); }
void genEvasionsBench(benchmark::State& state) { generator<genEvasions>(state, corpus().checks); }

void seeBench(benchmark::State& state) {
    const Corpus& c = corpus();
    size_t i = 0;
    for (auto _ : state) {
        const PosMove& pm = c.captures[i];
        benchmark::DoNotOptimize(see(c.all[pm.index], pm.move, 0));
        if (++i == c.captures.size()) i = 0;
    }
    state.counters["captures"] = double(c.captures.size());
}

// One pseudo-legal move made and tested for legality, as perft and the searches do it.
void makeMoveBench(benchmark::State& state) {
    const Corpus& c = corpus();
    Position child;
    size_t i = 0;
    for (auto _ : state) {
        const PosMove& pm = c.moves[i];
        const Position& p = c.all[pm.index];
        makeMove(p, child, pm.move);
        benchmark::DoNotOptimize(kingAttacked(child, p.ctm & 1));
        benchmark::ClobberMemory();
        if (++i == c.moves.size()) i = 0;
    }
    state.counters["moves"] = double(c.moves.size());
}

void kingAttackedBench(benchmark::State& state) {
    const std::vector<Position>& list = corpus().all;
    size_t i = 0;
    for (auto _ : state) {
        const Position& p = list[i];
        benchmark::DoNotOptimize(kingAttacked(p, p.ctm & 1));
        if (++i == list.size()) i = 0;
    }
}

// Every move a full-width node would get: hash move, captures, both killers, quiets, losing
// captures. The time is per node (one picker run to its end).
void pickerWalkBench(benchmark::State& state) {
    const Corpus& c = corpus();
    MovePicker picker;
    size_t i = 0, served = 0;
    for (auto _ : state) {
        pickerInit(c.all[i], picker, PickAll, c.hash[i], c.killer1[i], c.killer2[i], benchHistory());
        while (Move m = pickerNext(picker)) {
            benchmark::DoNotOptimize(m);
            served++;
        }
        if (++i == c.all.size()) i = 0;
    }
    state.counters["moves/call"] = double(served) / double(state.iterations());
}

// The picker run with every served move made and tested, which is the inner loop of a node
// without the search below it.
void pickerMakeBench(benchmark::State& state) {
    const Corpus& c = corpus();
    MovePicker picker;
    Position child;
    size_t i = 0;
    for (auto _ : state) {
        const Position& p = c.all[i];
        pickerInit(p, picker, PickAll, c.hash[i], c.killer1[i], c.killer2[i], benchHistory());
        int legal = 0;
        while (Move m = pickerNext(picker)) {
            makeMove(p, child, m);
            legal += !kingAttacked(child, p.ctm & 1);
        }
        benchmark::DoNotOptimize(legal);
        if (++i == c.all.size()) i = 0;
    }
}

}  // namespace

BENCHMARK(genAllMovesBench)->Name("genAllMoves");
BENCHMARK(genCapturesBench)->Name("genCaptures");
BENCHMARK(genCapturesChecksBench)->Name("genCapturesChecks");
BENCHMARK(genEvasionsBench)->Name("genEvasions(in check)");
BENCHMARK(seeBench)->Name("see(capture)");
BENCHMARK(kingAttackedBench)->Name("kingAttacked");
BENCHMARK(makeMoveBench)->Name("makeMove+kingAttacked");
BENCHMARK(pickerWalkBench)->Name("pickerWalk(PickAll, per node)");
BENCHMARK(pickerMakeBench)->Name("pickerWalk+makeMove+kingAttacked(per node)");

BENCHMARK_MAIN();
