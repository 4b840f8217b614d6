#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <sstream>

#include "board/fen.h"
#include "movegen/textmove.h"
#include "search/timeman.h"
#include "support/engine_process.h"
#include "support/positions.h"
#include "support/sanitizers.h"
#include "uci/go.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The word after "bestmove" (and after "ponder", when present).
std::string bestMoveOf(const std::string& line, std::string* ponder = nullptr) {
    std::istringstream in(line);
    std::string word, move, p;
    in >> word >> move >> word >> p;
    if (ponder) *ponder = word == "ponder" ? p : "";
    return move;
}

bool legalIn(const char* fen, const std::string& move) {
    Position pos = fenPosition(fen), child;
    return playTextMove(pos, child, move.c_str());
}

// Reads the engine's output for ms milliseconds; none of it may be a bestmove.
void expectNoBestMoveFor(EngineProcess& engine, int ms) {
    std::string line;
    const auto start = Clock::now();
    while (msSince(start) < ms)
        if (engine.readLine(line, 50)) {
            EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
        }
}

constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Starts an engine, sets the position and sends one go line; returns all lines up to bestmove.
std::vector<std::string> search(EngineProcess& engine, const std::string& position, const std::string& go,
                                int timeoutMs = 20000) {
    engine.sendLine("position " + position);
    engine.sendLine(go);
    std::vector<std::string> lines;
    std::string best;
    EXPECT_TRUE(engine.waitForLine("bestmove", &best, timeoutMs, &lines)) << go;
    lines.push_back(best);
    return lines;
}

}  // namespace

TEST(GoCommand, DepthOneAnswersWithOneFullInfoLine) {
    EngineProcess engine;
    const auto lines = search(engine, "startpos", "go depth 1");
    int full = 0;
    for (const auto& l : lines) full += l.rfind("info depth 1 time ", 0) == 0;
    EXPECT_EQ(full, 1);
    EXPECT_EQ(lines[1], "info depth 1");
    EXPECT_TRUE(legalIn(StartFen, bestMoveOf(lines.back())));
}

TEST(GoCommand, FixedDepthIsReproducible) {
    std::string last[2], best[2];
    for (int run = 0; run < 2; run++) {
        EngineProcess engine;
        const auto lines = search(engine, std::string("fen ") + Kiwipete, "go depth 7");
        for (const auto& l : lines)
            if (l.rfind("info depth 7 time", 0) == 0) last[run] = l.substr(l.find("nodes"));
        best[run] = lines.back();
    }
    // Everything but the time and the speed must agree.
    auto strip = [](std::string s) {
        s.erase(s.find(" nps"), s.find(" pv") - s.find(" nps"));
        return s;
    };
    ASSERT_FALSE(last[0].empty());
    EXPECT_EQ(strip(last[0]), strip(last[1]));
    EXPECT_EQ(best[0], best[1]);
    EXPECT_TRUE(legalIn(Kiwipete, bestMoveOf(best[0])));
}

TEST(GoCommand, MovetimeIsNeverExceeded) {
    EngineProcess engine;
    engine.sendLine("isready");
    engine.sendLine("position fen " + std::string(Kiwipete));
    ASSERT_TRUE(engine.waitForLine("readyok"));
    ASSERT_TRUE(engine.waitForLine("info string fen"));
    const auto start = Clock::now();
    engine.sendLine("go movetime 500");
    std::string best;
    ASSERT_TRUE(engine.waitForLine("bestmove", &best, 5000));
    const long long ms = msSince(start);
    // The search stops 10 ms before the deadline; the rest is the pipe and the scheduler, which on
    // a loaded test machine (the sanitizer build running beside) can add a good deal. Under the
    // thread sanitizer each node and each poll take many times as long (783 ms was seen with the
    // tests eight at a time, 1036 ms on a machine whose load was twice its cores).
    EXPECT_LE(ms, ThreadSanitized ? 1500 : 700);
    EXPECT_GE(ms, 300);
    EXPECT_TRUE(legalIn(Kiwipete, bestMoveOf(best))) << best;
}

TEST(GoCommand, InfiniteWaitsForStopAndIsreadyIsAnsweredMeanwhile) {
    EngineProcess engine;
    engine.sendLine("position startpos moves e2e4 e7e5");
    engine.sendLine("go infinite");
    std::string line;
    expectNoBestMoveFor(engine, 600);
    engine.sendLine("isready");
    ASSERT_TRUE(engine.waitForLine("readyok", &line, 3000));
    const auto stopAt = Clock::now();
    engine.sendLine("stop");
    ASSERT_TRUE(engine.waitForLine("bestmove", &line, 3000));
    EXPECT_LE(msSince(stopAt), 1000);  // the next input poll, up to 65536 nodes away
}

TEST(GoCommand, InfiniteShortSearchStillWaitsForStop) {
    // Mate is found at once, yet bestmove waits for stop.
    EngineProcess engine;
    engine.sendLine("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    engine.sendLine("go infinite");
    std::string line;
    // The mate is seen first (however slow the build), then the search still holds its move.
    ASSERT_TRUE(engine.waitForLine("info depth", &line, 10000));
    while (line.find("score mate 1") == std::string::npos)
        ASSERT_TRUE(engine.waitForLine("info depth", &line, 10000));
    expectNoBestMoveFor(engine, 400);
    engine.sendLine("stop");
    ASSERT_TRUE(engine.waitForLine("bestmove", &line, 2000));
    EXPECT_EQ(bestMoveOf(line), "d1d8");
}

// "go infinite" holds its bestmove until "stop" whatever else ends its iterations: a weaker
// player's node budget (it once answered after 0.15 s), a node limit (after 5 ms), a mate found
// at once; and "go mate" without a mate holds it too, also for the weaker player.
TEST(GoCommand, InfiniteHoldsItsBestmoveWhateverElseTheLineSays) {
    const std::vector<std::string> weaker = {"setoption name UCI_LimitStrength value true",
                                             "setoption name UCI_Elo value 1300"};
    const struct {
        const char* what;
        std::vector<std::string> options;
        const char* fen;
        const char* go;
    } cases[] = {
        {"the weaker player", weaker, StartFen, "go infinite"},
        {"a node limit", {}, StartFen, "go infinite nodes 1000"},
        {"a node limit in two threads", {"setoption name Threads value 2"}, StartFen, "go infinite nodes 1000"},
        {"a mate limit without a mate, for the weaker player", weaker, StartFen, "go mate 3"},
        {"a mate limit met at once", {}, "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go infinite mate 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineProcess engine;
        for (const std::string& option : c.options) engine.sendLine(option);
        engine.sendLine(std::string("position fen ") + c.fen);
        engine.sendLine(c.go);
        ASSERT_TRUE(engine.waitForLine("info depth"));
        expectNoBestMoveFor(engine, 500);
        engine.sendLine("stop");
        std::string line;
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 2000));
        EXPECT_TRUE(legalIn(c.fen, bestMoveOf(line))) << line;
    }
}

// Limits given on one line combine, and whichever comes first ends the search: every pair of a
// depth, a node budget, a mate distance, a movetime and the clock, each way round (a depth once
// made the engine forget the clock and the movetime beside it, and a GUI sending both lost on
// time). "within" is the most a reply may take, where the other limit would take many seconds;
// "deepest" the deepest iteration the search may report (0: any).
TEST(GoCommand, LimitsOnOneLineCombine) {
    const char* const open = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8";
    const char* const mate = "fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    const struct {
        const char* position;
        const char* go;
        int within;   // ms
        int deepest;  // iterations
    } cases[] = {
        // The time first.
        {open, "go depth 30 movetime 300", 1500, 0},
        {open, "go depth 2147483647 movetime 200", 1500, 0},
        {open, "go depth 30 wtime 300 btime 300 movestogo 1", 1500, 0},
        {open, "go depth 30 wtime 2000 btime 2000", 1500, 0},
        {open, "go nodes 1000000000 movetime 300", 1500, 0},
        {open, "go nodes 1000000000 wtime 2000 btime 2000", 1500, 0},
        {open, "go mate 5 movetime 300", 1500, 0},
        {open, "go mate 5 wtime 2000 btime 2000", 1500, 0},
        // The depth first.
        {open, "go depth 3 movetime 60000", 1500, 3},
        {open, "go depth 3 wtime 600000 btime 600000", 1500, 3},
        {open, "go depth 3 nodes 1000000000", 1500, 3},
        {open, "go depth 3 mate 5", 1500, 3},
        // The node budget first.
        {open, "go nodes 2000 movetime 60000", 1500, 0},
        {open, "go nodes 2000 wtime 600000 btime 600000", 1500, 0},
        {open, "go nodes 2000 depth 60", 1500, 0},
        {open, "go nodes 2000 mate 5", 1500, 0},
        // The mate first.
        {mate, "go mate 1 movetime 60000", 1500, 0},
        {mate, "go mate 1 wtime 600000 btime 600000", 1500, 0},
        {mate, "go mate 1 depth 60", 1500, 0},
        {mate, "go mate 1 nodes 1000000000", 1500, 0},
        // A movetime and a clock: the movetime.
        {open, "go movetime 300 wtime 600000 btime 600000", 1500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess engine;
        engine.sendLine("isready");
        ASSERT_TRUE(engine.waitForLine("readyok"));
        const auto start = Clock::now();
        const std::vector<std::string> lines = search(engine, c.position, c.go, 10000);
        EXPECT_LE(msSince(start), ThreadSanitized || AddressSanitized ? 3 * c.within : c.within);
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
        int deepest = 0;
        for (const std::string& line : lines)
            if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") != std::string::npos)
                deepest = std::max(deepest, std::atoi(line.c_str() + 11));
        if (c.deepest) {
            EXPECT_EQ(deepest, c.deepest);
        }
    }
}

// A depth, however large, is a number of iterations and never a wait for "stop": on a mate in one
// the first iteration ends the search and bestmove follows at once (depth 100 once held it, as if
// it had been "go infinite").
TEST(GoCommand, AnyDepthAnswersWithoutStop) {
    for (const char* depth : {"1", "99", "100", "101", "200", "5000"}) {
        EngineProcess engine;
        const auto start = Clock::now();
        const auto lines =
            search(engine, "fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", std::string("go depth ") + depth, 3000);
        EXPECT_LT(msSince(start), 2000) << depth;
        EXPECT_EQ(bestMoveOf(lines.back()), "d1d8") << depth;
        const auto mateLine = [](const std::string& l) {
            return l.rfind("info depth 1 time ", 0) == 0 && l.find(" score mate 1 ") != std::string::npos;
        };
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), mateLine)) << depth;
    }
}

// A go number beyond its range once wrapped ("movetime 4294967296" read as 0 and answered at
// once, a huge depth as depth 1): now each is held to the range, and the search waits for stop.
TEST(GoCommand, NumbersBeyondTheirRangeDoNotWrap) {
    for (const char* go :
         {"go movetime 4294967296", "go depth 4294967297", "go movetime 18446744073709551617"}) {
        SCOPED_TRACE(go);
        EngineProcess engine;
        engine.sendLine("position startpos");
        engine.sendLine(go);
        expectNoBestMoveFor(engine, 300);
        engine.sendLine("stop");
        std::string line;
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 3000));
        EXPECT_TRUE(legalIn(StartFen, bestMoveOf(line))) << line;
    }
}

TEST(GoCommand, PonderThenPonderhitOrStop) {
    {
        // A ponder search that ends by itself holds its bestmove until ponderhit.
        EngineProcess engine;
        engine.sendLine("position startpos");
        engine.sendLine("go ponder depth 3");
        std::string line;
        expectNoBestMoveFor(engine, 400);
        engine.sendLine("ponderhit");
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 5000));
        EXPECT_TRUE(legalIn(StartFen, bestMoveOf(line)));
    }
    {
        // After ponderhit the clock counts from the go: a short clock ends the search quickly.
        EngineProcess engine;
        engine.sendLine("position startpos");
        engine.sendLine("go ponder wtime 2000 btime 2000");
        std::string line;
        expectNoBestMoveFor(engine, 500);
        engine.sendLine("ponderhit");
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 1000));
    }
    {
        EngineProcess engine;
        engine.sendLine("position startpos");
        engine.sendLine("go ponder wtime 60000 btime 60000");
        std::string line;
        expectNoBestMoveFor(engine, 300);
        engine.sendLine("stop");
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 5000));
        EXPECT_TRUE(legalIn(StartFen, bestMoveOf(line)));
    }
}

TEST(GoCommand, StopEndsALongSearchPromptly) {
    EngineProcess engine;
    engine.sendLine("position fen " + std::string(Kiwipete));
    engine.sendLine("go depth 40");
    std::string line;
    ASSERT_TRUE(engine.waitForLine("info depth 6", &line, 5000));
    const auto stopAt = Clock::now();
    engine.sendLine("stop");
    ASSERT_TRUE(engine.waitForLine("bestmove", &line, 2000));
    EXPECT_LE(msSince(stopAt), 1000);  // the next input poll, up to 65536 nodes away
    EXPECT_TRUE(legalIn(Kiwipete, bestMoveOf(line)));
}

TEST(GoCommand, MatesAreFoundAndReported) {
    struct Case {
        const char* fen;
        const char* mate;
        const char* move;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "score mate 1 ", "d1d8"},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "score mate 2 ", "g2g1"},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "score mate 3 ", "f8c5"},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        const auto lines = search(engine, std::string("fen ") + c.fen, "go depth 12", 30000);
        ASSERT_GE(lines.size(), 2u);
        const std::string& info = lines[lines.size() - 2];
        EXPECT_NE(info.find(c.mate), std::string::npos) << info;
        EXPECT_EQ(bestMoveOf(lines.back()), c.move) << c.fen;
    }
}

TEST(GoCommand, MatedAndStalematedRootsAnswer) {
    const char* fens[] = {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"};
    for (const char* fen : fens) {
        EngineProcess engine;
        const auto lines = search(engine, std::string("fen ") + fen, "go wtime 1000 btime 1000");
        EXPECT_EQ(lines.back(), "bestmove 0000") << fen;
        engine.sendLine("isready");
        EXPECT_TRUE(engine.waitForLine("readyok"));
    }
}

TEST(GoCommand, GoBeforeAnyPositionSearchesTheStartPosition) {
    EngineProcess engine;
    engine.sendLine("go depth 2");
    std::string line;
    ASSERT_TRUE(engine.waitForLine("bestmove", &line));
    EXPECT_TRUE(legalIn(StartFen, bestMoveOf(line)));
}

TEST(GoCommand, PonderMoveBelongsToTheBestLine) {
    EngineProcess engine;
    const auto lines = search(engine, "startpos moves e2e4", "go depth 6");
    std::string ponder;
    const std::string best = bestMoveOf(lines.back(), &ponder);
    ASSERT_FALSE(ponder.empty()) << lines.back();
    Position pos = fenPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), child, grandchild;
    ASSERT_TRUE(playTextMove(pos, child, best.c_str()));
    EXPECT_TRUE(playTextMove(child, grandchild, ponder.c_str()));
}

// The time allocation for the clock situations a GUI sends.
TEST(GoCommand, TimeAllocation) {
    struct Case {
        const char* line;
        int side;
        double target;
        int iterations;
        double hard;
    } cases[] = {
        {"go", White, 0.005, 99, 0.02},
        {"go wtime 60000", White, 1.5, 99, 6.0},
        {"go wtime 60000 winc 1000", White, 59.0 / 30 + 0.9, 99, 4 * (59.0 / 30 + 0.9)},
        {"go wtime 10000 movestogo 20", White, 0.4, 99, 1.6},
        {"go wtime 1000 winc 5000", White, 0.2, 99, 0.495},
        {"go wtime 200 winc 50", White, 0.04, 99, 0.095},
        {"go wtime 150 winc 10", White, 0.14 / 30 + 0.009, 99, 0.05},  // the last 0.1 s is kept
        {"go wtime 50 winc 10", White, 0.01, 99, 0.001},
        {"go wtime 1 winc 10", White, 0.005, 99, 0.001},
        {"go wtime 60000 movestogo -5", White, 12.0, 99, 29.995},
        {"go movetime 2500 wtime 100", White, 2.5, 99, 2.49},
        {"go depth 8", White, 31622400.0, 8, 31622400.0},
        {"go infinite depth 5", White, 31622400.0, 5, 31622400.0},
        {"go depth 30 wtime 100 btime 100 movestogo 1", White, 0.1 / 6, 30, 0.001},
        {"go depth 30 movetime 500", White, 0.5, 30, 0.49},
        {"go depth 2147483647 movetime 200", White, 0.2, 99, 0.19},
        {"go depth 3 nodes 500", White, 31622400.0, 3, 31622400.0},
        {"go nodes 1000 wtime 60000", White, 1.5, 99, 6.0},
        {"go wtime 60000 btime 30000 binc 0", Black, 0.75, 99, 3.0},
        {"go wtime -500 btime -500", White, 0.005, 99, 0.02},
        {"go wtime", White, 0.005, 99, 0.02},
        // Numbers beyond the range of int are held to it, never wrapped (these read as 0, 1, 1);
        // moves to go are held to the length of the longest game.
        {"go movetime 4294967296", White, 2147483.647, 99, 2147483.637},
        {"go depth 4294967297", White, 31622400.0, INT_MAX, 31622400.0},
        {"go wtime 60000 movestogo 4294967297", White, 60.0 / (11898 + 5), 99, 4 * 60.0 / (11898 + 5)},
        {"go movetime 99999999999999999999999", White, 2147483.647, 99, 2147483.637},
    };
    for (const auto& c : cases) {
        char buffer[128];
        std::strcpy(buffer, c.line);
        char* words[16];
        int count = 0;
        for (char* w = std::strtok(buffer, " "); w && count < 16; w = std::strtok(nullptr, " "))
            words[count++] = w;
        const SearchLimits limits = searchLimits(parseGo(count, words), c.side);
        const TimeAllocation time = allocateTime(limits, c.side);
        EXPECT_NEAR(time.target, c.target, 1e-9) << c.line;
        EXPECT_EQ(maxIterations(limits), c.iterations) << c.line;
        EXPECT_NEAR(time.hardLimit, c.hard, 1e-9) << c.line;
    }
}
