// The Syzygy tables through the engine binary, as a GUI uses them: scores and moves of 3- and
// 4-man positions against Debian's fathom prober, the fifty-move rule's cursed wins with
// Syzygy50MoveRule on and off, tbhits, go searchmoves and MultiPV at a root in the tables, probes
// of the search from one thread and from eight, the engine unchanged without them, and bad paths.
// The tables are the few in tests/data/syzygy.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/check.h"
#include "board/fen.h"
#include "movegen/perft.h"
#include "movegen/textmove.h"
#include "search/tablebase.h"
#include "support/engine_process.h"
#include "support/positions.h"
#include "support/sanitizers.h"
#include "support/tables.h"

namespace {

const std::string TestTables = std::string(OSTREL_SOURCE_DIR) + "/tests/data/syzygy";
constexpr const char* Prober = "/usr/games/fathom";
const std::string Loaded =
    "info string Syzygy tables: 3 of 3 men, 2 of 4 men (5 WDL and 5 DTZ files); probing up to 4 men";

// The prober's result for fen: 1 when white wins, -1 when black does, 0 for a draw; 9 when it
// cannot tell.
int proberResult(const std::string& fen) {
    const std::string command =
        std::string(Prober) + " --test --path='" + TestTables + "' '" + fen + "' 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return 9;
    char text[64] = "";
    if (!std::fgets(text, sizeof text, out)) text[0] = 0;
    pclose(out);
    const std::string result = text;
    return result.rfind("1-0", 0) == 0 ? 1
         : result.rfind("0-1", 0) == 0 ? -1
         : result.rfind("1/2", 0) == 0 ? 0
                                       : 9;
}

// What one search answered: the last full info line's score words and tbhits, and bestmove.
struct Answer {
    std::string score;  // "cp 31000", "mate 7"
    long long tbhits = -1;
    std::string best;
    std::vector<std::string> lines;
};

std::string wordAfter(const std::string& line, const std::string& key) {
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (w == key) {
            std::string a, b;
            in >> a;
            if (key == "score") in >> b, a += " " + b;
            return a;
        }
    return "";
}

Answer search(EngineProcess& engine, const std::string& fen, const std::string& go) {
    Answer a;
    engine.sendLine("position fen " + fen);
    engine.sendLine(go);
    std::string best;
    EXPECT_TRUE(engine.waitForLine("bestmove", &best, 60000, &a.lines)) << fen;
    for (const std::string& l : a.lines)
        if (l.rfind("info depth ", 0) == 0 && l.find(" score ") != std::string::npos) {
            a.score = wordAfter(l, "score");
            const std::string hits = wordAfter(l, "tbhits");
            a.tbhits = hits.empty() ? -1 : std::stoll(hits);
        }
    a.best = wordAfter(best, "bestmove");
    return a;
}

// An engine with the test tables, and the options given.
void start(EngineProcess& engine, std::initializer_list<std::string> options = {}) {
    ASSERT_TRUE(engine.sendLine("setoption name SyzygyPath value " + TestTables));
    std::string line;
    ASSERT_TRUE(engine.readLine(line, 20000));
    ASSERT_EQ(line, Loaded);
    for (const std::string& o : options) {
        ASSERT_TRUE(engine.sendLine("setoption name " + o));
        ASSERT_TRUE(engine.readLine(line, 20000));
    }
}

// The result move leaves, from the mover's view (1 keeps a win, 0 a draw, -1 a loss), by the
// prober; with clock false the fifty-move clock is not counted.
int resultAfter(const std::string& fen, const std::string& move, bool clock = true) {
    const Position pos = fenPosition(fen.c_str());
    Position child;
    EXPECT_TRUE(playTextMove(pos, child, move.c_str())) << fen << " " << move;
    if (!clock) child.halfmoves = 0;
    // The prober gives a mate as a win for the side mated: the engine's own rules judge it.
    if (countLegalMoves(child) == 0) return inCheck(child, sideToMove(child)) ? 1 : 0;
    char text[FullFenBufferSize];
    writeFullFen(child, text);
    const int white = proberResult(text);
    return sideToMove(pos) == White ? white : white == 9 ? 9 : -white;
}

bool haveTables() { return HasTablebases; }
bool haveProber() { return std::ifstream(Prober).good(); }

}  // namespace

// Wins, draws and losses of every table in the folder, both sides to move, and the fifty-move
// clock's cursed win (and blessed loss): the score is the tables' result (a mate where the search
// finds one), tbhits counts the root's probes, and bestmove keeps the result by the prober.
TEST(SyzygyEngine, ScoresAndMovesKeepTheTablesResult) {
    if (!haveTables()) GTEST_SKIP() << "this build has no tablebases";
    if (!haveProber()) GTEST_SKIP() << "no prober at " << Prober << " (Debian package fathom)";
    struct Case {
        const char* fen;
        bool rule50;
        int result;  // for the side to move: 1 won, 0 drawn, -1 lost
        bool clock;  // the prober counts the fifty-move clock in judging the move
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", true, 1, true},
        {"8/8/8/4k3/8/8/8/KQ6 b - - 0 1", true, -1, true},
        {"8/8/8/8/3k4/8/8/R3K3 w - - 0 1", true, 1, true},
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true, 1, true},
        {"8/8/8/8/3k4/8/3P4/3K4 b - - 0 1", true, 0, true},
        {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1", true, 0, true},
        {"8/8/8/8/8/k7/7r/K6R w - - 0 1", true, 1, true},
        {"8/8/8/8/8/k7/7r/K6R b - - 0 1", true, 1, true},
        {"8/5k2/8/8/8/8/P6P/K7 w - - 0 1", true, 1, true},
        // Ninety half-moves gone: the rule draws what the tables win (or lose), unless it is off.
        {"8/8/8/4k3/8/8/8/KQ6 w - - 90 1", true, 0, false},
        {"8/8/8/4k3/8/8/8/KQ6 w - - 90 1", false, 1, false},
        {"8/8/8/4k3/8/8/8/KQ6 b - - 90 1", true, 0, true},
        {"8/8/8/4k3/8/8/8/KQ6 b - - 90 1", false, -1, false},
    };
    EngineProcess engine;
    start(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.rule50 ? "" : ", Syzygy50MoveRule off"));
        engine.sendLine(std::string("setoption name Syzygy50MoveRule value ") + (c.rule50 ? "true" : "false"));
        const Answer a = search(engine, c.fen, "go depth 9");
        const bool mate = a.score.rfind("mate ", 0) == 0;
        const int mateSign = mate ? (a.score[5] == '-' ? -1 : 1) : 0;
        const std::string expected[3] = {"cp -31000", "cp 0", "cp 31000"};
        EXPECT_TRUE(a.score == expected[c.result + 1] || (c.result != 0 && mateSign == c.result)) << a.score;
        EXPECT_GT(a.tbhits, 0);
        // A win must stay a win; a draw must not be lost (a cursed win judged without the clock
        // must stay the win it is).
        const int after = resultAfter(c.fen, a.best, c.clock);
        const int least = c.result == 1 || (!c.clock && c.result == 0) ? 1 : c.result == 0 ? 0 : -1;
        EXPECT_GE(after, least) << a.best;
        EXPECT_NE(after, 9) << a.best;
    }
}

// go searchmoves narrows the moves the tables keep to those listed, and the result reported is
// the best of theirs; MultiPV reports as many lines as there are moves that keep the result.
TEST(SyzygyEngine, SearchMovesAndMultiPv) {
    if (!haveTables()) GTEST_SKIP() << "this build has no tablebases";
    EngineProcess engine;
    start(engine);
    const std::string won = "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1";  // Kd6 and Kf6 win, Kd5 and Kf5 draw
    Answer a = search(engine, won, "go depth 8 searchmoves e6d5 e6f5");
    EXPECT_EQ(a.score, "cp 0");
    EXPECT_TRUE(a.best == "e6d5" || a.best == "e6f5") << a.best;
    a = search(engine, won, "go depth 8 searchmoves e6d5 e6d6");
    EXPECT_TRUE(a.score == "cp 31000" || a.score.rfind("mate ", 0) == 0) << a.score;
    EXPECT_EQ(a.best, "e6d6");

    engine.sendLine("setoption name MultiPV value 3");
    a = search(engine, won, "go depth 8");
    std::vector<std::string> lineMoves;
    for (const std::string& l : a.lines)
        if (l.rfind("info depth 8 multipv ", 0) == 0) lineMoves.push_back(wordAfter(l, "pv"));
    ASSERT_EQ(lineMoves.size(), 2u);
    for (const std::string& m : lineMoves) EXPECT_TRUE(m == "e6d6" || m == "e6f6") << m;
    EXPECT_TRUE(a.best == "e6d6" || a.best == "e6f6") << a.best;
}

// A root the tables do not rank (more men than SyzygyProbeLimit lets them probe): the search
// probes the positions its captures lead to, in one thread and in eight (the thread sanitizer's
// build checks that they share the library without a race), and finds the win the rook's
// capture gives. With SyzygyProbeLimit 0 nothing is probed and no tbhits are reported.
TEST(SyzygyEngine, ProbesInTheSearchAcrossThreads) {
    if (!haveTables()) GTEST_SKIP() << "this build has no tablebases";
    const std::string fen = "8/8/8/8/8/k7/7r/K6R w - - 0 1";  // Rxh2 wins
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        EngineProcess engine;
        start(engine, {"SyzygyProbeLimit value 3", "Threads value " + std::to_string(threads)});
        const Answer a = search(engine, fen, ThreadSanitized ? "go depth 10" : "go depth 14");
        EXPECT_EQ(a.best, "h1h2");
        EXPECT_TRUE(a.score == "cp " + std::to_string(TablebaseWinScore - 1) || a.score.rfind("mate ", 0) == 0)
            << a.score;
        EXPECT_GT(a.tbhits, 0);
        engine.sendLine("setoption name SyzygyProbeLimit value 0");
        std::string line;
        ASSERT_TRUE(engine.readLine(line));
        const Answer none = search(engine, fen, "go depth 8");
        EXPECT_EQ(none.tbhits, -1);
        EXPECT_EQ(none.best, "h1h2");
    }
}

// Away from the tables' endings the engine searches as it does without them, node for node, and
// with SyzygyPath emptied again its replies are what they were before any was set.
TEST(SyzygyEngine, NoChangeWhereTheTablesHaveNothingToSay) {
    const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 3 8";
    const auto nodesAndScores = [&](EngineProcess& engine) {
        std::vector<std::string> seen;
        for (const std::string& l : search(engine, fen, "go depth 9").lines)
            if (l.rfind("info depth ", 0) == 0 && l.find(" nodes ") != std::string::npos)
                seen.push_back(wordAfter(l, "depth") + " " + wordAfter(l, "nodes") + " " + wordAfter(l, "score")
                               + " " + wordAfter(l, "pv"));
        return seen;
    };
    EngineProcess plain;
    const std::vector<std::string> expected = nodesAndScores(plain);
    ASSERT_FALSE(expected.empty());

    EngineProcess emptied;
    ASSERT_TRUE(emptied.sendLine("setoption name SyzygyPath value <empty>"));
    std::string line;
    ASSERT_TRUE(emptied.readLine(line));
    EXPECT_EQ(nodesAndScores(emptied), expected);
    if (!haveTables()) GTEST_SKIP() << "this build has no tablebases";

    EngineProcess withTables;
    start(withTables);
    EXPECT_EQ(nodesAndScores(withTables), expected);
    ASSERT_TRUE(withTables.sendLine("setoption name SyzygyPath value"));
    ASSERT_TRUE(withTables.readLine(line));
    EXPECT_EQ(line, "info string Syzygy tablebases off (SyzygyPath is empty)");
    const Answer after = search(withTables, fen, "go depth 5");
    EXPECT_EQ(after.tbhits, -1);
}

// Bad paths and a damaged table: the engine says what it found in info strings, goes on, and
// plays a legal move from a position of the table it refused.
TEST(SyzygyEngine, BadPathsAndADamagedTable) {
    if (!haveTables()) {
        EngineProcess engine;
        ASSERT_TRUE(engine.sendLine("setoption name SyzygyPath value " + TestTables));
        std::string line;
        ASSERT_TRUE(engine.readLine(line));
        EXPECT_EQ(line,
                  "info string SyzygyPath: this build has no tablebases (the Fathom library was not found "
                  "when it was built)");
        GTEST_SKIP() << "this build has no tablebases";
    }
    char pattern[] = "/tmp/ostrel_syzygy_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::system(("cp '" + TestTables + "'/* '" + dir + "/' && chmod u+w '" + dir + "'/*").c_str());
    {
        // Everything after the table's first bytes scrambled: only the trial finds it out.
        std::fstream f(dir + "/KRvKR.rtbw", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        for (int i = 0; i < 12000; i++) f.put(char(i * 37));
    }
    EngineProcess engine;
    struct Exchange {
        std::string path;
        std::vector<std::string> replies;
    };
    const Exchange exchanges[] = {
        {"/nonexistent/tables",
         {"info string SyzygyPath: no folder /nonexistent/tables",
          "info string Syzygy tables: none found in /nonexistent/tables"}},
        {TestTables + "/KQvK.rtbw",
         {"info string SyzygyPath: " + TestTables + "/KQvK.rtbw is not a folder",
          "info string Syzygy tables: none found in " + TestTables + "/KQvK.rtbw"}},
        {dir,
         {"info string SyzygyPath: the WDL table KRvKR.rtbw made the prober fail (a damaged table?); it is not "
          "probed",
          "info string Syzygy tables: 3 of 3 men, 2 of 4 men (5 WDL and 5 DTZ files); probing up to 3 men"}},
    };
    for (const Exchange& x : exchanges) {
        ASSERT_TRUE(engine.sendLine("setoption name SyzygyPath value " + x.path));
        for (const std::string& want : x.replies) {
            std::string line;
            ASSERT_TRUE(engine.readLine(line, 20000)) << x.path;
            EXPECT_EQ(line, want);
        }
    }
    const std::string drawn = "8/8/3k4/8/8/3K4/r7/7R w - - 0 1";
    const Answer a = search(engine, drawn, "go depth 8");
    Position child;
    EXPECT_TRUE(playTextMove(fenPosition(drawn.c_str()), child, a.best.c_str())) << a.best;
    engine.sendLine("isready");
    std::string line;
    EXPECT_TRUE(engine.waitForLine("readyok", &line));
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The whole public set of three and four men, where the project's shared folder beside the
// checkout (or beside the folder of worktrees) holds it: each of the 35 tables is found and
// counted by its men.
TEST(SyzygyEngine, CountsThePublicSet) {
    if (!haveTables()) GTEST_SKIP() << "this build has no tablebases";
    std::string shared;
    for (const char* up : {"/../shared/syzygy", "/../../shared/syzygy"})
        if (std::ifstream(std::string(OSTREL_SOURCE_DIR) + up + "/KBNvK.rtbw").good())
            shared = std::string(OSTREL_SOURCE_DIR) + up;
    if (shared.empty()) GTEST_SKIP() << "no shared folder of tables beside the checkout";
    EngineProcess engine;
    ASSERT_TRUE(engine.sendLine("setoption name SyzygyPath value " + shared));
    std::string line;
    ASSERT_TRUE(engine.readLine(line, 20000));
    EXPECT_EQ(
        line,
        "info string Syzygy tables: 5 of 3 men, 30 of 4 men (35 WDL and 35 DTZ files); probing up to 4 men");
}
