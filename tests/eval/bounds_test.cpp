// The bound of an evaluation's summed pair holds: no position of the corpus sums to more, lane by
// lane, under the built-in set and under random sets (and a term left out of the bound would show
// here as a position that passes it).
#include "eval/bounds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "eval/eval_support.h"
#include "eval/trace.h"

namespace {

// The largest lane of the summed pair over the corpus, under t.
LaneBounds largestSum(const std::vector<Position>& corpus, const EvalTables& t) {
    LaneBounds most = {0, 0};
    for (const Position& pos : corpus) {
        EvalTrace trace;
        traceEvaluate(pos, t, trace);
        if (trace.kpk) continue;
        most.mg = std::max<int64_t>(most.mg, std::llabs(pairMg(trace.total)));
        most.eg = std::max<int64_t>(most.eg, std::llabs(pairEg(trace.total)));
    }
    return most;
}

TEST(EvalBounds, NoPositionSumsBeyondTheBound) {
    std::vector<Position> corpus = mirrorCorpus();
    const std::vector<Position> endings = randomEndings(4000);
    corpus.insert(corpus.end(), endings.begin(), endings.end());

    const LaneBounds builtIn = evalSumBound(builtInTables());
    const LaneBounds seen = largestSum(corpus, builtInTables());
    EXPECT_LE(seen.mg, builtIn.mg);
    EXPECT_LE(seen.eg, builtIn.eg);
    EXPECT_GT(seen.mg, 0);
    // The built-in set stays far inside what the blend takes.
    EXPECT_LT(builtIn.mg * 20, BlendSumLimit);
    EXPECT_LT(builtIn.eg * 20, BlendSumLimit);

    std::mt19937 rng(1234u);
    auto lane = [&](int value) {
        const int span = 4 * std::abs(value) + 50;
        return value + int(rng() % unsigned(2 * span + 1)) - span;
    };
    for (int set = 0; set < 4; set++) {
        EvalTables t = {};
        for (int i = 0; i < EvalParamCount; i++)
            t.params[i] = makePair(lane(EvalParamTable[i].mg), lane(EvalParamTable[i].eg));
        buildEvalTables(t);
        const LaneBounds bound = evalSumBound(t);
        std::vector<Position> sample;
        for (size_t i = set; i < corpus.size(); i += 4) sample.push_back(corpus[i]);
        const LaneBounds most = largestSum(sample, t);
        EXPECT_LE(most.mg, bound.mg) << "set " << set;
        EXPECT_LE(most.eg, bound.eg) << "set " << set;
    }
}

}  // namespace
