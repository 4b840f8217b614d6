// The engine with several search threads, through the real binary: the Threads option, searches
// stopped at random moments, every kind of go at several threads, and a stress of go and stop
// cycles with the option moved up and down between them. One thread is the plain engine: the
// dialogue tests and the bench signature hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "movegen/textmove.h"
#include "support/engine_process.h"
#include "support/positions.h"
#include "support/sanitizers.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Positions of every phase, some with few legal moves, one with a mate to find.
const char* const Fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/4k3/8/2pP4/8/4K3/8 b - d3 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 3 8",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
};

// The move after "bestmove" (and after "ponder").
std::string wordAfter(const std::string& line, const std::string& key) {
    std::istringstream in(line);
    for (std::string w; in >> w;)
        if (w == key && in >> w) return w;
    return "";
}

// bestmove and ponder form a legal line of fen.
void expectLegal(const std::string& bestmove, const char* fen) {
    Position pos = fenPosition(fen), child, grandchild;
    const std::string best = wordAfter(bestmove, "bestmove"), ponder = wordAfter(bestmove, "ponder");
    ASSERT_TRUE(playTextMove(pos, child, best.c_str())) << fen << ": " << bestmove;
    if (!ponder.empty()) {
        EXPECT_TRUE(playTextMove(child, grandchild, ponder.c_str())) << fen << ": " << bestmove;
    }
}

void setThreads(EngineProcess& engine, int threads) {
    ASSERT_TRUE(engine.sendLine("setoption name Threads value " + std::to_string(threads)));
    std::string line;
    ASSERT_TRUE(engine.waitForLine("info string Threads set to ", &line));
    EXPECT_EQ(line, "info string Threads set to " + std::to_string(threads));
}

// Resident memory of a process in kB, from /proc.
long residentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The engine's standard error holds nothing but the banner (a sanitizer's report would be there).
void expectCleanErrors(EngineProcess& engine) {
    const std::string& err = engine.errorText();
    EXPECT_EQ(err.find("WARNING"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
}

}  // namespace

TEST(Threads, OptionRangeAndReplies) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendLine("uci"));
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.waitForLine("uciok", nullptr, 5000, &lines));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option name Threads type spin default 1 min 1 max 256"),
              lines.end());
    struct Case {
        const char* value;
        const char* reply;
    } cases[] = {
        {"4", "info string Threads set to 4"},
        {"0", "info string Threads set to 1"},
        {"300", "info string Threads set to 256"},
        {"8", "info string Threads set to 8"},
        {"two", "info string Threads value \"two\" is not a number; it stays 8"},
        {"1", "info string Threads set to 1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine.sendLine(std::string("setoption name Threads value ") + c.value));
        std::string line;
        // The sanitizers take seconds to start 256 threads.
        ASSERT_TRUE(engine.readLine(line, AddressSanitized || ThreadSanitized ? 60000 : 5000)) << c.value;
        EXPECT_EQ(line, c.reply);
    }
    // Refused while a search runs, like every option: the search goes on, the count is kept.
    ASSERT_TRUE(engine.sendLine("position startpos"));
    ASSERT_TRUE(engine.sendLine("go infinite"));
    ASSERT_TRUE(engine.waitForLine("info depth"));
    ASSERT_TRUE(engine.sendLine("setoption name Threads value 6"));
    ASSERT_TRUE(engine.sendLine("isready"));
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.waitForLine("readyok", nullptr, 5000, &seen));
    for (const std::string& s : seen) EXPECT_EQ(s.rfind("info string Threads", 0), std::string::npos) << s;
    ASSERT_TRUE(engine.sendLine("stop"));
    ASSERT_TRUE(engine.waitForLine("bestmove"));
    setThreads(engine, 2);
    expectCleanErrors(engine);
}

// Every kind of go at four threads answers as at one: a legal bestmove, held until stop where it
// must be, the mate found and reported, the node limit over the sum of the threads.
// Many threads start at once: the first search after setting them answers in its movetime as a
// later one does (at 256 threads it once took 19 s for 300 ms: the helpers' memory was taken as
// they first touched it, and a thread made for each). The sanitizers' own memory and time would
// say nothing here.
TEST(Threads, TheFirstSearchOfManyThreadsAnswersInItsTime) {
    if (AddressSanitized || ThreadSanitized) GTEST_SKIP() << "under a sanitizer";
    EngineProcess engine;
    setThreads(engine, 128);
    ASSERT_TRUE(engine.sendLine("isready"));
    ASSERT_TRUE(engine.waitForLine("readyok", nullptr, 60000));
    ASSERT_TRUE(engine.sendLine(std::string("position fen ") + Fens[0]));
    for (int search = 0; search < 2; search++) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.sendLine("go movetime 300"));
        std::string best;
        ASSERT_TRUE(engine.waitForLine("bestmove", &best, 60000));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << "search " << search;
        expectLegal(best, Fens[0]);
    }
}

TEST(Threads, EveryKindOfGoAtFourThreads) {
    EngineProcess engine;
    setThreads(engine, 4);
    std::string line;
    {
        engine.sendLine(std::string("position fen ") + Fens[4]);
        engine.sendLine("go depth 8");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 20000, &lines));
        EXPECT_EQ(wordAfter(line, "bestmove"), "d1d8");
        bool mate = false;
        for (const std::string& l : lines) mate = mate || l.find(" score mate 1 ") != std::string::npos;
        EXPECT_TRUE(mate);
    }
    {
        // go infinite holds its bestmove until stop, also after a mate.
        engine.sendLine(std::string("position fen ") + Fens[4]);
        engine.sendLine("go infinite");
        EXPECT_FALSE(engine.waitForLine("bestmove", nullptr, 500));
        engine.sendLine("stop");
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 3000));
        EXPECT_EQ(wordAfter(line, "bestmove"), "d1d8");
    }
    {
        // A node limit counts every thread's nodes: the last report stays near it. A completed
        // iteration can end a few polls past it (each thread polls every 64 nodes), and a main
        // thread kept off its core while the helpers spent the limit still completes its first
        // iteration (about 12,000 nodes here) to answer from.
        engine.sendLine(std::string("position fen ") + Fens[1]);
        engine.sendLine("go nodes 200000");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 20000, &lines));
        expectLegal(line, Fens[1]);
        unsigned long long last = 0;
        for (const std::string& l : lines)
            if (l.find(" nodes ") != std::string::npos) last = std::stoull(wordAfter(l, "nodes"));
        EXPECT_GT(last, 0u);
        EXPECT_LE(last, 200000u + 16384);
    }
    {
        // searchmoves and MultiPV.
        engine.sendLine("setoption name MultiPV value 3");
        engine.sendLine(std::string("position fen ") + Fens[0]);
        engine.sendLine("go depth 6 searchmoves a2a3 b2b3 h2h4 g1f3");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 20000, &lines));
        const std::string best = wordAfter(line, "bestmove");
        EXPECT_TRUE(best == "a2a3" || best == "b2b3" || best == "h2h4" || best == "g1f3") << line;
        int lastLines = 0;
        for (const std::string& l : lines)
            if (l.rfind("info depth 6 ", 0) == 0 && l.find(" multipv ") != std::string::npos) lastLines++;
        EXPECT_EQ(lastLines, 3);
        engine.sendLine("setoption name MultiPV value 1");
    }
    {
        // go ponder, then ponderhit: the clock runs from the go.
        engine.sendLine(std::string("position fen ") + Fens[2]);
        engine.sendLine("go ponder wtime 3000 btime 3000");
        EXPECT_FALSE(engine.waitForLine("bestmove", nullptr, 300));
        engine.sendLine("ponderhit");
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 3000));
        expectLegal(line, Fens[2]);
    }
    {
        // Clear Hash between searches.
        engine.sendLine("setoption name Clear Hash");
        ASSERT_TRUE(engine.waitForLine("info string hash table"));
        engine.sendLine(std::string("position fen ") + Fens[3]);
        engine.sendLine("go movetime 200");
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 3000));
        expectLegal(line, Fens[3]);
    }
    expectCleanErrors(engine);
}

// Searches at four and eight threads stopped at random moments, on random positions, with every
// kind of search: each answers a legal move of its position, soon after the stop.
TEST(Threads, SearchesStoppedAtRandomMoments) {
    std::mt19937 rng(20261225u);
    for (int threads : {4, 8}) {
        SCOPED_TRACE(threads);
        EngineProcess engine;
        setThreads(engine, threads);
        const char* const gos[] = {"go infinite", "go depth 40", "go movetime 100000",
                                   "go wtime 100000 btime 100000", "go ponder wtime 100000 btime 100000"};
        for (int i = 0; i < 40; i++) {
            const char* fen = Fens[rng() % (sizeof Fens / sizeof Fens[0])];
            engine.sendLine(std::string("position fen ") + fen);
            engine.sendLine(gos[rng() % 5]);
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 40));
            const auto stopAt = Clock::now();
            engine.sendLine("stop");
            std::string line;
            ASSERT_TRUE(engine.waitForLine("bestmove", &line, 5000)) << fen;
            EXPECT_LT(msSince(stopAt), 2000) << fen;
            expectLegal(line, fen);
        }
        expectCleanErrors(engine);
    }
}

// 1,000 go and stop cycles at eight threads with random delays on random positions, the thread
// count moved up and down between some of them: every bestmove legal, no hang, and the memory
// where it was after the first hundred cycles.
TEST(Threads, StressOfGoAndStop) {
    std::mt19937 rng(1000u);
    // The address sanitizer holds freed blocks back (256 MB of them unless told otherwise), which
    // would hide whether the engine's memory stays put, and keeps some of its own per thread.
    if (AddressSanitized) setenv("ASAN_OPTIONS", "quarantine_size_mb=8", 1);
    const long slackKb = AddressSanitized || ThreadSanitized ? 16384 : 4096;
    EngineProcess engine;
    setThreads(engine, 8);
    long settled = -1;
    for (int i = 0; i < 1000; i++) {
        if (i % 100 == 50) setThreads(engine, 1 + int(rng() % 8));
        if (i % 100 == 99) setThreads(engine, 8);
        const char* fen = Fens[rng() % (sizeof Fens / sizeof Fens[0])];
        engine.sendLine(std::string("position fen ") + fen);
        engine.sendLine(rng() % 4 ? "go infinite" : "go wtime 50 btime 50");
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        engine.sendLine("stop");
        std::string line;
        ASSERT_TRUE(engine.waitForLine("bestmove", &line, 10000)) << "cycle " << i << ": " << fen;
        expectLegal(line, fen);
        if (i == 100) settled = residentKb(engine.pid());
    }
    const long last = residentKb(engine.pid());
    ASSERT_GT(settled, 0);
    EXPECT_LT(last, settled + slackKb) << "resident memory grew from " << settled << " kB to " << last << " kB";
    engine.sendLine("quit");
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status));
    EXPECT_EQ(status, 0);
    expectCleanErrors(engine);
}
