// The search's keys: one key for each number, its default inside its range, values held to the
// ranges; and each selective rule, switched on alone or with all the others, changes the search
// yet still finds the mates stockfish finds.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "board/fen.h"
#include "search/bench.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/search_params.h"
#include "search/think.h"
#include "search/tt.h"
#include "search/worker.h"
#include "support/positions.h"
#include "support/tables.h"

namespace {

// The selective rules as the strong engines set them, one key (or two, where one only works beside
// another) each.
struct Rule {
    const char* what;
    std::vector<std::pair<const char*, int>> keys;
};
const Rule Rules[] = {
    {"late-move pruning by formula", {{"lmpMaxDepth", 8}}},
    {"log x log reductions", {{"lmrLogLog", 1}}},
    {"log x log reductions by history", {{"lmrLogLog", 1}, {"lmrHistoryDivisor", 4000}}},
    {"history pruning", {{"historyPruneMaxDepth", 6}}},
    {"exchange pruning of quiet moves", {{"seeQuietMaxDepth", 8}}},
    {"reverse futility", {{"rfpMaxDepth", 12}}},
    {"razoring", {{"razorMaxDepth", 6}}},
    {"ProbCut", {{"probcutMinDepth", 10}}},
    {"internal iterative reduction", {{"iirMinDepth", 8}}},
    {"aspiration windows", {{"aspirationWindow", 25}}},
    {"continuation history", {{"contHistory", 1}}},
    {"singular test in zero-window nodes", {{"singularZwMinDepth", 12}}},
    {"no reduction balance", {{"reductionBalance", 0}}},
};

SearchRules rulesWith(const std::vector<std::pair<const char*, int>>& keys) {
    SearchParams p;
    defaultSearchParams(p);
    for (const auto& [name, value] : keys) {
        const int i = searchParamIndex(name);
        EXPECT_GE(i, 0) << name;
        if (i >= 0) p.*SearchParamTable[i].field = value;
    }
    SearchRules r;
    buildSearchRules(r, p);
    return r;
}

SearchRules everyRule() {
    std::vector<std::pair<const char*, int>> all;
    for (const Rule& rule : Rules) all.insert(all.end(), rule.keys.begin(), rule.keys.end());
    return rulesWith(all);
}

// The score of a search of fen to depth iterations under rules, from a fresh table and history.
int searchScore(const char* fen, int depth, const SearchRules& rules) {
    TransTable table = allocate(4);
    Worker* w = createWorker();
    SearchControl control{};
    control.silent = true;
    Position root = fenPosition(fen);
    prepareControl(control, depthLimits(depth), &table, &builtInTables(), {}, nullptr, 1, nullptr, &rules);
    const int score = think(*w, control, root);
    destroyWorker(w);
    release(table);
    return score;
}

}  // namespace

TEST(SearchParams, EveryFieldIsOneKeyWithItsDefaultInRange) {
    std::set<std::string> names;
    SearchParams marked{};
    for (int i = 0; i < SearchParamCount; i++) {
        const SearchParamInfo& k = SearchParamTable[i];
        ASSERT_NE(k.name, nullptr) << "entry " << i << " of " << SearchParamCount << " is empty";
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(names.insert(k.name).second) << "named twice";
        EXPECT_EQ(searchParamIndex(k.name), i);
        EXPECT_LE(k.min, k.value);
        EXPECT_LE(k.value, k.max);
        EXPECT_EQ(marked.*k.field, 0) << "a second key sets the same field";
        marked.*k.field = 1;
    }
    EXPECT_EQ(searchParamIndex("nokey"), -1);
    EXPECT_EQ(searchParamIndex("lmpmaxdepth"), -1);  // names are case-sensitive, as in the files
}

TEST(SearchParams, ValuesAreHeldToTheirRanges) {
    for (const int extreme : {INT_MIN, INT_MAX}) {
        SearchParams p;
        for (const SearchParamInfo& k : SearchParamTable) p.*k.field = extreme;
        SearchRules r;
        buildSearchRules(r, p);
        for (const SearchParamInfo& k : SearchParamTable)
            EXPECT_EQ(r.p.*k.field, extreme == INT_MIN ? k.min : k.max) << k.name;
    }
}

// A key that nothing reads would leave its rule a dead letter: each rule's bench differs from the
// engine's own, and so does all of them together.
TEST(SearchParams, EachRuleChangesTheSearch) {
    constexpr int Depth = 7;
    const uint64_t plain = runBench(builtInTables(), nullptr, Depth);
    ASSERT_GT(plain, 0u);
    SearchRules defaults;
    SearchParams p;
    defaultSearchParams(p);
    buildSearchRules(defaults, p);
    EXPECT_EQ(runBench(builtInTables(), nullptr, Depth, nullptr, nullptr, &defaults), plain);
    for (const Rule& rule : Rules) {
        const SearchRules r = rulesWith(rule.keys);
        EXPECT_NE(runBench(builtInTables(), nullptr, Depth, nullptr, nullptr, &r), plain) << rule.what;
    }
    const SearchRules all = everyRule();
    EXPECT_NE(runBench(builtInTables(), nullptr, Depth, nullptr, nullptr, &all), plain);
}

// Mates stockfish finds (its "score mate N" at depth 18), found at the same distance under each
// rule alone and under all of them: no rule prunes the mating line away or scores a mate wrong.
TEST(SearchParams, EveryRuleFindsTheMates) {
    struct Mate {
        const char* fen;
        int moves;  // mate in this many moves for the side to move
    };
    const Mate mates[] = {
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
    };
    std::vector<std::pair<std::string, SearchRules>> sets;
    for (const Rule& rule : Rules) sets.push_back({rule.what, rulesWith(rule.keys)});
    sets.push_back({"every rule", everyRule()});
    for (const auto& [what, rules] : sets) {
        for (const Mate& m : mates) {
            const int score = searchScore(m.fen, 9, rules);
            EXPECT_EQ(score, 32000 - (2 * m.moves - 1)) << what << ": " << m.fen;
        }
    }
}
