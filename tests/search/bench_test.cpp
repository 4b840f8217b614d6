// The bench signature: the node total of the fixed bench search is the engine's fingerprint, and
// a change that alters it changes how the engine searches. "ostrel bench" gives it to testing
// frameworks (OpenBench) as they read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "search/bench.h"
#include "support/engine_process.h"
#include "support/sanitizers.h"
#include "support/tables.h"
#include "uci/personality.h"

namespace {

// The node total and the speed in the bench output, read as the OpenBench client reads them: the
// lines from the last one up, every character but letters and digits read as a blank, the last
// line matching each pattern counting ("N nodes", "nodes N", "nodes searched N"; "N nps",
// "nps N", "nodes second N"). -1 for a figure not found.
struct BenchFigures {
    long long nodes = -1, nps = -1;
};

bool isNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// The number of "N NAME" or "NAME N" among the words, -1 when there is none.
long long figureBeside(const std::vector<std::string>& w, const char* name) {
    for (size_t i = 0; i < w.size(); i++) {
        if (w[i] != name) continue;
        if (i > 0 && isNumber(w[i - 1])) return std::stoll(w[i - 1]);
        if (i + 1 < w.size() && isNumber(w[i + 1])) return std::stoll(w[i + 1]);
    }
    return -1;
}

// The number of "FIRST SECOND N" among the words, -1 when there is none.
long long figureAfter(const std::vector<std::string>& w, const char* first, const char* second) {
    for (size_t i = 0; i + 2 < w.size(); i++)
        if (w[i] == first && w[i + 1] == second && isNumber(w[i + 2])) return std::stoll(w[i + 2]);
    return -1;
}

BenchFigures readAsOpenBench(const std::vector<std::string>& lines) {
    BenchFigures figures;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::string line = *it;
        for (char& c : line) c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(c)) : ' ';
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        const long long nodes = std::max(figureBeside(words, "NODES"), figureAfter(words, "NODES", "SEARCHED"));
        const long long nps = std::max(figureBeside(words, "NPS"), figureAfter(words, "NODES", "SECOND"));
        if (figures.nodes < 0) figures.nodes = nodes;
        if (figures.nps < 0) figures.nps = nps;
    }
    return figures;
}

// The node total line of the engine's "bench" after one setoption line.
std::string engineBenchTotal(const char* setoption) {
    EngineProcess engine;
    std::string line;
    if (!engine.sendLine(setoption) || !engine.sendLine("bench")
        || !engine.waitForLine("Nodes searched: ", &line, 240000))
        return "no node total";
    return line;
}

}  // namespace

TEST(Bench, NodeTotalIsTheSignature) {
    EXPECT_EQ(runBench(builtInTables(), nullptr, BenchDepth), BenchSignature)
        << "the search changed: if that is meant, set BenchSignature to the new total and say why in "
           "the commit, with a line \"Bench: N\"";
}

// The network's signature, in the test process and through the engine's "bench" with Use NNUE on.
TEST(Bench, TheNetworksNodeTotalIsItsSignature) {
    Network net = {};
    ASSERT_EQ(loadBuiltInNetwork(net), nullptr);
    EXPECT_EQ(runBench(builtInTables(), &net, BenchDepth), NetworkBenchSignature)
        << "the network or its search changed: if that is meant, set NetworkBenchSignature to the new total";
    releaseNetwork(net);

    EXPECT_EQ(engineBenchTotal("setoption name Use NNUE value true"),
              "Nodes searched: " + std::to_string(NetworkBenchSignature));
}

// "ostrel bench", as OpenBench runs it on its clients, several at once: status 0, the signature as
// the node total and a speed, read by the client's own rules, in well under a minute each.
TEST(Bench, OstrelBenchGivesOpenBenchTheSignature) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<std::unique_ptr<EngineProcess>> runs;
    for (int i = 0; i < 4; i++) {
        runs.push_back(std::make_unique<EngineProcess>(std::vector<std::string>{"bench"}));
        ASSERT_TRUE(runs.back()->started());
    }
    for (auto& run : runs) {
        std::vector<std::string> lines;
        for (std::string line; run->readLine(line, 240000);) lines.push_back(line);
        int status = -1;
        ASSERT_TRUE(run->waitExit(status, 240000));
        EXPECT_EQ(status, 0);
        // The speed of a sanitizer build says nothing: only the node count is judged there.
        if (!AddressSanitized && !ThreadSanitized) {
            EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 60.0);
        }
        const BenchFigures figures = readAsOpenBench(lines);
        EXPECT_EQ(figures.nodes, static_cast<long long>(BenchSignature));
        EXPECT_GT(figures.nps, 0);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Nodes searched: " + std::to_string(BenchSignature));
        EXPECT_EQ(lines.back().rfind("Nodes/second: ", 0), 0u) << lines.back();
    }
}

// The strong personality's signature, in the test process and through the engine's "bench" with
// Personality strong.
TEST(Bench, TheStrongPersonalitysNodeTotalIsItsSignature) {
    EvalTables* eval = new EvalTables();
    SearchParams keys;
    builtInPersonality(builtInPersonalityIndex("strong"), *eval, keys);
    SearchRules rules;
    buildSearchRules(rules, keys);
    EXPECT_EQ(runBench(*eval, nullptr, BenchDepth, nullptr, nullptr, &rules), StrongBenchSignature)
        << "the strong personality or its search changed: if that is meant, set StrongBenchSignature to the new "
           "total";
    delete eval;

    EXPECT_EQ(engineBenchTotal("setoption name Personality value strong"),
              "Nodes searched: " + std::to_string(StrongBenchSignature));
}
