// The Syzygy tables in the engine's own process: what loading a folder reports (and refuses), the
// WDL probe against Debian's fathom prober and the board's mirror, the verdicts a search node
// takes, the score band in the transposition table, and the root's moves the tables keep. The
// tables are the few in tests/data/syzygy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/check.h"
#include "board/fen.h"
#include "movegen/legal.h"
#include "movegen/perft.h"
#include "movegen/textmove.h"
#include "search/limits.h"
#include "search/node.h"
#include "search/tablebase.h"
#include "support/positions.h"
#include "support/tables.h"

namespace {

const std::string TestTables = std::string(OSTREL_SOURCE_DIR) + "/tests/data/syzygy";
constexpr const char* Prober = "/usr/games/fathom";

std::vector<std::string> Said;
void collect(const char* line) { Said.push_back(line); }

// Loads the tables of pathList and gives what loading said.
std::vector<std::string> load(const std::string& pathList, TablebaseSet* set = nullptr) {
    Said.clear();
    const TablebaseSet loaded = loadTablebases(pathList.c_str(), collect);
    if (set) *set = loaded;
    return Said;
}

// Debian's prober on fen: "1-0", "0-1" or "1/2-1/2" ("" where it cannot tell).
std::string proberResult(const std::string& fen) {
    const std::string command =
        std::string(Prober) + " --test --path='" + TestTables + "' '" + fen + "' 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return "";
    char text[64] = "";
    if (!std::fgets(text, sizeof text, out)) text[0] = 0;
    pclose(out);
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

// The prober's result from the side to move's view: 2 won, 0 drawn, -2 lost.
int proberWdl(const Position& pos) {
    char fen[FullFenBufferSize];
    writeFullFen(pos, fen);
    const std::string result = proberResult(fen);
    const int white = result == "1-0" ? 2 : result == "0-1" ? -2 : 0;
    EXPECT_FALSE(result.empty()) << fen;
    return sideToMove(pos) == White ? white : -white;
}

// The prober's WDL word ("Win", "Loss", "Draw", ...) and DTZ for fen, as its full report gives them.
std::pair<std::string, int> proberWdlAndDtz(const std::string& fen) {
    const std::string command = std::string(Prober) + " --path='" + TestTables + "' '" + fen + "' 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    std::pair<std::string, int> found{"", -1};
    if (!out) return found;
    char text[512];
    while (std::fgets(text, sizeof text, out)) {
        const std::string line = text;
        if (line.rfind("[WDL \"", 0) == 0) found.first = line.substr(6, line.find('"', 6) - 6);
        if (line.rfind("[DTZ \"", 0) == 0) found.second = std::atoi(line.c_str() + 6);
    }
    pclose(out);
    return found;
}

class TablebaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        builtInTables();  // the attack tables and the keys
        if (!HasTablebases) GTEST_SKIP() << "this build has no tablebases";
        ASSERT_EQ(load(TestTables, &set).back(),
                  "Syzygy tables: 3 of 3 men, 2 of 4 men (5 WDL and 5 DTZ files); probing up to 4 men");
    }
    void TearDown() override {
        unloadTablebases();
        for (const std::string& dir : dirs) std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A new folder holding copies of the named test tables (both files of each).
    std::string folderWith(std::initializer_list<const char*> tables) {
        char pattern[] = "/tmp/ostrel_syzygy_XXXXXX";
        const std::string dir = mkdtemp(pattern) ? pattern : "";
        EXPECT_FALSE(dir.empty());
        dirs.push_back(dir);
        for (const char* t : tables)
            for (const char* suffix : {".rtbw", ".rtbz"})
                std::system(("cp '" + TestTables + "/" + t + suffix + "' '" + dir + "/'").c_str());
        std::system(("chmod u+w '" + dir + "'/* 2>/dev/null").c_str());
        return dir;
    }
    TablebaseSet set{};
    std::vector<std::string> dirs;
};

}  // namespace

namespace {

// Rewrites the file at path: its first bytes replaced by start, or (with keep) every byte from
// keep on replaced by a pattern, or (with size) cut to size bytes.
void damage(const std::string& path, const std::string& start, size_t keep = 0, size_t size = 0) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (!start.empty()) bytes.replace(0, start.size(), start);
    for (size_t i = keep ? keep : bytes.size(); i < bytes.size(); i++) bytes[i] = char(i * 37);
    if (size) bytes.resize(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// What loading says of each kind of bad input, line by line, and what it leaves to probe: a
// table refused (cut short, another variant's, or one whose contents bring the prober down in
// the trial) keeps the tables of its men and more unprobed; a DTZ table refused leaves the
// root of its men to the WDL tables; the folders after a bad one are still read.
TEST_F(TablebaseTest, LoadingReportsWhatItRefuses) {
    const std::string missing = "/nonexistent/syzygy";
    const std::string file = TestTables + "/KQvK.rtbw";
    const std::string empty = folderWith({});
    const std::string cut = folderWith({"KQvK", "KRvKR"});
    damage(cut + "/KRvKR.rtbw", "", 0, 12900);
    const std::string variant = folderWith({"KQvK", "KRvKR"});
    damage(variant + "/KRvKR.rtbw", "\x55\x8d\xa4\x49");
    const std::string scrambled = folderWith({"KQvK", "KRvKR"});
    damage(scrambled + "/KRvKR.rtbw", "", 8);
    const std::string dtzCut = folderWith({"KQvK", "KRvKR"});
    damage(dtzCut + "/KRvKR.rtbz", "", 0, 3000);
    struct Case {
        std::string path;
        std::vector<std::string> said;
        int largest, dtzLargest;
    };
    const std::string three =
        "Syzygy tables: 1 of 3 men, 1 of 4 men (2 WDL and 2 DTZ files); probing up to 3 men";
    const Case cases[] = {
        {missing, {"SyzygyPath: no folder " + missing, "Syzygy tables: none found in " + missing}, 0, 0},
        {file, {"SyzygyPath: " + file + " is not a folder", "Syzygy tables: none found in " + file}, 0, 0},
        {empty, {"Syzygy tables: none found in " + empty}, 0, 0},
        {"<empty>", {"Syzygy tablebases off (SyzygyPath is empty)"}, 0, 0},
        {cut,
         {"SyzygyPath: " + cut
              + "/KRvKR.rtbw is cut short or damaged (12900 bytes; a table has 16 more than a "
                "multiple of 64)",
          "Syzygy tables: 1 of 3 men (1 WDL and 2 DTZ files); probing up to 3 men"},
         3,
         3},
        {variant,
         {"SyzygyPath: " + variant
              + "/KRvKR.rtbw is no Syzygy WDL table of standard chess (it starts 55 8d a4 49: "
                "another variant's, or damaged)",
          "Syzygy tables: 1 of 3 men (1 WDL and 2 DTZ files); probing up to 3 men"},
         3,
         3},
        {scrambled,
         {"SyzygyPath: the WDL table KRvKR.rtbw made the prober fail (a damaged table?); it is not probed",
          three},
         3,
         3},
        {dtzCut,
         {"SyzygyPath: " + dtzCut
              + "/KRvKR.rtbz is cut short or damaged (3000 bytes; a table has 16 more than a "
                "multiple of 64)",
          "Syzygy tables: 1 of 3 men, 1 of 4 men (2 WDL and 1 DTZ files); probing up to 4 men"},
         4,
         3},
        // The first folder that holds a table is where it is read; a bad folder stops nothing.
        {cut + ":" + missing + ":" + TestTables,
         {"SyzygyPath: " + cut
              + "/KRvKR.rtbw is cut short or damaged (12900 bytes; a table has 16 more than a "
                "multiple of 64)",
          "SyzygyPath: no folder " + missing,
          "Syzygy tables: 3 of 3 men, 1 of 4 men (4 WDL and 5 DTZ files); probing up to 3 men"},
         3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TablebaseSet loaded{};
        EXPECT_EQ(load(c.path, &loaded), c.said);
        EXPECT_EQ(loaded.largest, c.largest);
        EXPECT_EQ(loaded.dtzLargest, c.dtzLargest);
        // What may still be probed answers.
        int wdl = 0;
        if (loaded.largest >= 3) {
            EXPECT_TRUE(probeWdl(fenPosition("8/8/8/4k3/8/8/8/KQ6 w - - 0 1"), wdl));
        }
    }
}

// Positions of every table in the folder, both sides to move: the engine's probe gives the
// prober's result, and the same for the colour mirror of each (the board upside down, the
// colours and the side to move swapped), which only a probe that hands the library the right
// boards gets right.
TEST_F(TablebaseTest, ProbesAgreeWithTheProberAndTheMirror) {
    const bool prober = std::ifstream(Prober).good();
    const char* const fens[] = {
        "8/8/8/4k3/8/8/8/KQ6 w - - 0 1",    "8/8/8/4k3/8/8/8/KQ6 b - - 0 1",
        "8/8/8/8/3k4/8/8/R3K3 w - - 0 1",   "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
        "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1",  "8/8/8/8/8/2k5/2P5/2K5 w - - 0 1",
        "8/8/3k4/8/8/3K4/r7/7R w - - 0 1",  "8/8/3k4/8/8/3K4/r7/7R b - - 0 1",
        "8/8/8/8/8/k7/7r/K6R w - - 0 1",    "8/8/8/8/8/k7/7r/K6R b - - 0 1",
        "8/8/8/6k1/8/8/5PP1/6K1 w - - 0 1", "8/5k2/8/8/8/8/P6P/K7 w - - 0 1",
        "3k4/8/3K4/3P4/8/8/8/8 b - - 0 1",
    };
    int decided[3] = {};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Position pos = fenPosition(fen);
        int wdl = 9, mirrorWdl = 9;
        ASSERT_TRUE(probeWdl(pos, wdl));
        ASSERT_TRUE(probeWdl(mirrored(pos), mirrorWdl));
        EXPECT_EQ(wdl, mirrorWdl);
        if (prober) {
            EXPECT_EQ(wdl, proberWdl(pos));
        }
        decided[wdl / 2 + 1]++;
    }
    // Losses, draws and wins all among them.
    for (int n : decided) EXPECT_GT(n, 0);
    if (!prober)
        GTEST_SKIP() << "no prober at " << Prober << " (Debian package fathom): the mirror alone was checked";
}

// What a search node takes from the tables, and when it asks nothing: after a quiet move (the
// clock not 0), with a castling right, or with more men than it may probe.
TEST_F(TablebaseTest, NodeVerdicts) {
    struct Case {
        const char* fen;
        int ply, men;
        bool answered;
        int score;
        Bound bound;
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 3, 4, true, TablebaseWinScore - 3, BoundLower},
        {"8/8/8/4k3/8/8/8/KQ6 b - - 0 1", 6, 4, true, 6 - TablebaseWinScore, BoundUpper},
        {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1", 2, 4, true, 0, BoundExact},
        {"8/8/8/4k3/8/8/8/KQ6 w - - 1 1", 3, 4, false, 0, BoundExact},
        {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1", 2, 3, false, 0, BoundExact},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 2, 4, false, 0, BoundExact},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 2, 4, true, TablebaseWinScore - 2, BoundLower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TablebaseVerdict v{12345, BoundUpper};
        ASSERT_EQ(probeNode(fenPosition(c.fen), c.ply, c.men, true, v), c.answered);
        if (!c.answered) continue;
        EXPECT_EQ(v.score, c.score);
        EXPECT_EQ(v.bound, c.bound);
    }
}

// A table's win stored at one ply and read at another stays the same win, counted from the node
// that reads it, as a mate does; without tables no score in the band moves, so the search stores
// exactly what it stored before.
TEST(TablebaseScores, CountFromTheirNodeInTheTable) {
    for (int stored = 0; stored <= 120; stored += 30)
        for (int read = 0; read <= 120; read += 40)
            for (int depth : {0, 5, MaxPly}) {
                const int win = TablebaseWinScore - stored - depth;
                const int entry = scoreToTable(win, stored, TablebaseScoreFloor);
                EXPECT_EQ(scoreFromTable(entry, read, TablebaseScoreFloor), win - read + stored);
                EXPECT_EQ(scoreFromTable(-entry, read, TablebaseScoreFloor), -(win - read + stored));
                EXPECT_GT(scoreFromTable(entry, read, TablebaseScoreFloor), MaxStaticEvalCp);
            }
    for (int s : {TablebaseWinScore, TablebaseScoreFloor + 1, -TablebaseWinScore, 30000, 31799})
        EXPECT_EQ(scoreToTable(s, 7), s);
    EXPECT_EQ(scoreToTable(MateScore - 5, 3, TablebaseScoreFloor), MateScore - 2);
    EXPECT_EQ(scoreToTable(30000, 3, TablebaseScoreFloor), 30000);
}

namespace {

// The root's kept moves as sorted text.
std::string keptText(const TablebaseRoot& root) {
    std::vector<std::string> moves;
    for (int i = 0; i < root.keptCount; i++) moves.push_back(moveString(root.kept[i]));
    std::sort(moves.begin(), moves.end());
    std::string text;
    for (const std::string& m : moves) text += (text.empty() ? "" : " ") + m;
    return text;
}

// Every legal move of fen but those listed, as sorted text.
std::string allMovesBut(const char* fen, std::initializer_list<const char*> excluded) {
    std::vector<std::string> moves;
    forEachLegalMove(fenPosition(fen), [&](Move m, const Position&) {
        const std::string text = moveString(m);
        if (std::find(excluded.begin(), excluded.end(), text) == excluded.end()) moves.push_back(text);
    });
    std::sort(moves.begin(), moves.end());
    std::string text;
    for (const std::string& m : moves) text += (text.empty() ? "" : " ") + m;
    return text;
}

}  // namespace

// The root's moves cut to those that keep its result, with the result the search reports; the
// expected moves are the prober's lists (fathom --path=tests/data/syzygy FEN). The fifty-move
// clock turns the queen's win into a draw the rule makes (a cursed win: every move that keeps the
// win, none that gives the queen away), unless the rule is off (then a win, by the moves that
// come to the next capture or pawn move soonest).
TEST_F(TablebaseTest, RootKeepsTheMovesOfTheBestResult) {
    constexpr const char* CursedWin = "8/8/8/4k3/8/8/8/KQ6 w - - 90 1";
    struct Case {
        const char* fen;
        bool rule50;
        std::vector<const char*> searchMoves;
        int score;
        std::string kept;
    };
    const Case cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true, {}, TablebaseWinScore, "e6d6 e6f6"},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", true, {}, -TablebaseWinScore, "e8d8 e8f8"},
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true, {"e6d5", "e6f5"}, 0, "e6d5 e6f5"},
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true, {"e6d5", "e6d6"}, TablebaseWinScore, "e6d6"},
        {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1",
         true,
         {},
         0,
         allMovesBut("8/8/3k4/8/8/3K4/r7/7R w - - 0 1", {"h1a1", "h1h2", "h1h3"})},
        {CursedWin, true, {}, 0, allMovesBut(CursedWin, {"b1e4", "b1f5"})},
        // Saved by the rule, the defender keeps the moves that leave the most to spare: Kd4 lets
        // the queen mate in 13 plies, the others in 17.
        {"8/8/8/4k3/8/8/8/KQ6 b - - 90 1", true, {}, 0, "e5d5 e5d6 e5e6 e5f4 e5f6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const Position pos = fenPosition(c.fen);
        SearchLimits limits = depthLimits(1);
        limits.tablebases = tablebaseUse(set, SyzygyMen, 1, c.rule50);
        for (const char* m : c.searchMoves) limits.searchMoves[limits.searchMoveCount++] = moveOf(m);
        TablebaseRoot root{};
        rankRootMoves(root, pos, limits);
        ASSERT_TRUE(root.ranked);
        EXPECT_EQ(root.score, c.score);
        EXPECT_EQ(keptText(root), c.kept);
        EXPECT_EQ(root.hits, uint64_t(countLegalMoves(pos)));
        EXPECT_EQ(root.searchMen, 0);  // ranked by DTZ: the search needs no more probes
    }

    // A win keeps the winning moves nearest to the mate (here the next capture, pawn move or
    // mate is the mate): the moves after which the prober finds the defender lost soonest.
    if (std::ifstream(Prober).good()) {
        const char* const won = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
        std::vector<std::string> nearest;
        int least = 1000;
        forEachLegalMove(fenPosition(won), [&](Move m, const Position& child) {
            char fen[FullFenBufferSize];
            writeFullFen(child, fen);
            const auto [wdl, dtz] = proberWdlAndDtz(fen);
            if (wdl != "Loss" || dtz > least) return;
            if (dtz < least) nearest.clear();
            least = dtz;
            nearest.push_back(moveString(m));
        });
        std::sort(nearest.begin(), nearest.end());
        std::string expected;
        for (const std::string& m : nearest) expected += (expected.empty() ? "" : " ") + m;
        SearchLimits limits = depthLimits(1);
        limits.tablebases = tablebaseUse(set, SyzygyMen, 1, true);
        TablebaseRoot root{};
        rankRootMoves(root, fenPosition(won), limits);
        EXPECT_EQ(root.score, TablebaseWinScore);
        EXPECT_EQ(keptText(root), expected);
        EXPECT_LT(nearest.size(), 20u);  // of the 20 winning moves
    }

    // The rule off: the cursed win is a win, kept to the moves the tables call quickest, each of
    // which leaves the defender lost.
    SearchLimits limits = depthLimits(1);
    limits.tablebases = tablebaseUse(set, SyzygyMen, 1, false);
    TablebaseRoot root{};
    const Position pos = fenPosition(CursedWin);
    rankRootMoves(root, pos, limits);
    ASSERT_TRUE(root.ranked);
    EXPECT_EQ(root.score, TablebaseWinScore);
    ASSERT_GT(root.keptCount, 0);
    EXPECT_LT(root.keptCount, countLegalMoves(pos) - 2);
    for (int i = 0; i < root.keptCount; i++) {
        Position child;
        ASSERT_TRUE(playTextMove(pos, child, moveString(root.kept[i]).c_str()));
        child.halfmoves = 0;
        int wdl = 0;
        ASSERT_TRUE(probeWdl(child, wdl));
        EXPECT_EQ(wdl, -2) << moveString(root.kept[i]);
    }
}

// A root the tables do not rank: more men than they hold or than the limit lets probe, a
// castling right, a clock the fifty-move rule has already ended the game with.
TEST_F(TablebaseTest, RootsLeftToTheSearch) {
    struct Case {
        const char* fen;
        int limit;
    };
    const Case cases[] = {
        {"8/8/3k4/8/8/3K4/r6p/7R w - - 0 1", SyzygyMen}, {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1", 3},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", SyzygyMen},   {"8/8/3k4/8/8/3K4/r7/7R w - - 100 80", SyzygyMen},
        {"8/8/3k4/8/8/3K4/r7/7R w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SearchLimits limits = depthLimits(1);
        limits.tablebases = tablebaseUse(set, c.limit, 1, true);
        TablebaseRoot root{};
        rankRootMoves(root, fenPosition(c.fen), limits);
        EXPECT_FALSE(root.ranked);
        EXPECT_EQ(root.hits, 0u);
        EXPECT_EQ(root.searchMen, limits.tablebases.men);
    }
}

// Eight threads probe every table at once, from the same start, and each gets the answers one
// thread gets. Debian builds the library without its locks; loading sets every WDL table up, so
// that the threads only read it: under the thread sanitizer (make tsan, which builds the library
// from its source) any write they shared would fail the test.
TEST_F(TablebaseTest, ProbesFromEightThreadsAtOnce) {
    std::vector<Position> positions;
    for (const char* fen : {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "8/8/8/8/3k4/8/8/R3K3 b - - 0 1",
                            "8/8/8/8/3k4/8/3P4/3K4 b - - 0 1", "8/8/3k4/8/8/3K4/r7/7R w - - 0 1",
                            "8/5k2/8/8/8/8/P6P/K7 w - - 0 1", "8/8/8/8/8/k7/7r/K6R b - - 0 1"}) {
        const Position root = fenPosition(fen);
        positions.push_back(root);
        // The positions a move from each leads to, the clock as the tables count it.
        forEachLegalMove(root, [&](Move, const Position& child) {
            Position p = child;
            p.halfmoves = 0;
            p.incheck = inCheck(p, sideToMove(p));
            positions.push_back(p);
        });
    }
    // No probe before the threads': the first of them finds the tables as loading left them.
    constexpr int Threads = 8;
    std::atomic<int> waiting{Threads};
    std::vector<std::vector<int>> answers(Threads, std::vector<int>(positions.size(), 9));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; t++)
        threads.emplace_back([&, t] {
            waiting--;
            while (waiting.load() > 0) {}
            for (int round = 0; round < 20; round++)
                for (size_t i = 0; i < positions.size(); i++) {
                    const size_t at = (i + size_t(t) * 7) % positions.size();
                    int wdl = 9;
                    probeWdl(positions[at], wdl);
                    if (round > 0) {
                        EXPECT_EQ(wdl, answers[t][at]) << "thread " << t;
                    }
                    answers[t][at] = wdl;
                }
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < positions.size(); i++) {
        int wdl = 9;
        ASSERT_TRUE(probeWdl(positions[i], wdl));
        for (int t = 0; t < Threads; t++) EXPECT_EQ(answers[t][i], wdl) << "thread " << t;
    }
}
