// The commands for a person at the terminal, through the real engine: d, eval, bench, go perft
// and help print what the tools print for the same position, only between searches, and leave
// the game and the search as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/fen.h"
#include "movegen/textmove.h"
#include "support/engine_process.h"
#include "support/positions.h"
#include "support/tool_run.h"

namespace {

// Sends the lines, the last a "go": the lines the engine writes up to its bestmove.
std::vector<std::string> searchReplies(EngineProcess& engine, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_TRUE(engine.sendLine(line));
    std::vector<std::string> replies;
    std::string best;
    EXPECT_TRUE(engine.waitForLine("bestmove", &best, 60000, &replies));
    replies.push_back(best);
    return replies;
}

std::vector<std::string> searchReplies(const std::vector<std::string>& lines) {
    EngineProcess engine;
    return searchReplies(engine, lines);
}

// Sends the lines, then "isready": the lines the engine writes before its readyok.
std::vector<std::string> repliesTo(EngineProcess& engine, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_TRUE(engine.sendLine(line));
    EXPECT_TRUE(engine.sendLine("isready"));
    std::vector<std::string> replies;
    for (std::string line; engine.readLine(line, 120000) && line != "readyok";) replies.push_back(line);
    return replies;
}

std::vector<std::string> repliesTo(const std::vector<std::string>& lines) {
    EngineProcess engine;
    return repliesTo(engine, lines);
}

// The replies without the "info string fen" lines of the position commands.
std::vector<std::string> withoutFenLines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind("info string fen = ", 0) != 0) kept.push_back(line);
    return kept;
}

// A tool's output, its speed line left out (it is no property of the position).
std::vector<std::string> toolLines(const std::string& tool, const std::string& args) {
    const ToolRun run = runProgram(toolPath(tool), args);
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(run.out))
        if (line.rfind("Nodes/second: ", 0) != 0) lines.push_back(line);
    return lines;
}

std::vector<std::string> withoutSpeed(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind("Nodes/second: ", 0) != 0) kept.push_back(line);
    return kept;
}

// The lines of a search without the info string lines and without their times and speeds: what
// two searches of the same position with the same tables have in common.
std::vector<std::string> searchPrint(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        // Which moves a search announces depends on how long it has run, not on what it finds.
        if (line.rfind("info string", 0) == 0 || line.rfind("info currmove ", 0) == 0) continue;
        std::string text;
        bool skipNext = false;
        for (size_t at = 0; at < line.size();) {
            const size_t end = std::min(line.find(' ', at), line.size());
            const std::string word = line.substr(at, end - at);
            if (!skipNext && word != "time" && word != "nps") text += word + " ";
            skipNext = !skipNext && (word == "time" || word == "nps");
            at = end + 1;
        }
        kept.push_back(text);
    }
    return kept;
}

std::string keyText(uint64_t key) {
    char text[32];
    std::snprintf(text, sizeof text, "Key: %016llX", static_cast<unsigned long long>(key));
    return text;
}

}  // namespace

// d: the diagram the log shows, the whole FEN (castling, en passant, both counters run on across
// the moves from the FEN's values), the key and the men giving check.
TEST(Terminal, DisplayShowsTheBoardTheFenTheKeyAndTheCheckers) {
    EXPECT_EQ(withoutFenLines(repliesTo({"position startpos", "d"})),
              (std::vector<std::string>{
                  "-----[ CTM = 0   INCHECK = 0   last: N/A null   rights: KQkq]-----", " r n b q k b n r",
                  " v v v v v v v v", " - - - - - - - -", " - - - - - - - -", " - - - - - - - -",
                  " - - - - - - - -", " ^ ^ ^ ^ ^ ^ ^ ^", " R N B Q K B N R", "",
                  "Fen: " + std::string(StartFen), keyText(fenPosition(StartFen).key), "Checkers: none"}));
    const struct {
        const char* fen;
        std::vector<const char*> moves;
        std::string shown;  // the FEN d shows
        std::string checkers;
    } cases[] = {
        {StartFen,
         {"e2e4", "c7c5", "e4e5", "d7d5"},
         "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
         "Checkers: none"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 97 80",
         {"a1b1", "e8d8", "b1a1"},
         "r2k3r/8/8/8/8/8/8/R3K2R b K - 100 81",
         "Checkers: none"},
        {"4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1", {}, "4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1", "Checkers: d3 e8"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", {}, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Checkers: none"},
    };
    for (const auto& c : cases) {
        std::string position = std::string("position fen ") + c.fen + (c.moves.empty() ? "" : " moves");
        // The key as make-move leaves it: the castling term counts the squares a move has
        // marked, so a FEN with the same rights may have another.
        Position line[8];
        line[0] = fenPosition(c.fen);
        for (size_t i = 0; i < c.moves.size(); i++) {
            ASSERT_TRUE(playTextMove(line[i], line[i + 1], c.moves[i]));
            position += std::string(" ") + c.moves[i];
        }
        SCOPED_TRACE(position);
        const std::vector<std::string> lines = withoutFenLines(repliesTo({position, "d"}));
        ASSERT_EQ(lines.size(), 13u);
        EXPECT_EQ(lines[9], "");
        EXPECT_EQ(lines[10], "Fen: " + c.shown);
        EXPECT_EQ(lines[11], keyText(line[c.moves.size()].key));
        EXPECT_EQ(lines[12], c.checkers);
    }
}

// eval: exactly the eval tool's trace of the game position, with the parameters in use (a
// personality file loaded by setoption is named, as the tool's -p names it).
TEST(Terminal, EvalPrintsTheEvalToolsTrace) {
    const std::string pawnLover = std::string(OSTREL_SOURCE_DIR) + "/personalities/pawn-lover.txt";
    const struct {
        std::vector<std::string> lines;
        std::string toolArgs;
    } cases[] = {
        {{"eval"}, "startpos"},
        {{"position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3", "eval"},
         "'rnb1kbnr/ppp1pppp/8/3q4/8/2N5/PPPP1PPP/R1BQKBNR b KQkq - 1 3'"},
        {{"position fen 4k3/8/4K3/4P3/8/8/8/8 b - -", "eval"}, "'4k3/8/4K3/4P3/8/8/8/8 b - -'"},
        {{"position fen 4k3/p4b2/8/8/8/8/P2B4/4K3 w - -", "setoption name personalityFile value " + pawnLover,
          "eval"},
         "'4k3/p4b2/8/8/8/8/P2B4/4K3 w - -' -p " + pawnLover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolArgs);
        std::vector<std::string> lines;
        for (const std::string& line : repliesTo(c.lines))
            if (line.rfind("info string", 0) != 0) lines.push_back(line);
        EXPECT_EQ(lines, toolLines("eval", c.toolArgs));
    }
}

// go perft N: the perft tool's divide and total for the game position; a depth that is no number
// from 1 to 20, or no valid position, is refused in one line.
TEST(Terminal, GoPerftDividesAsThePerftTool) {
    const struct {
        std::string position;
        std::string depth;
        std::string toolArgs;
    } cases[] = {
        {"position startpos", "3", "3 startpos"},
        {"position startpos moves e2e4 e7e5 g1f3", "2",
         "2 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -'"},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "2",
         "2 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {"position fen 8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", "4", "4 8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolArgs);
        const std::vector<std::string> lines = repliesTo({c.position, "go perft " + c.depth});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("Nodes/second: ", 0), 0u) << lines.back();
        EXPECT_EQ(withoutSpeed(withoutFenLines(lines)), toolLines("perft", c.toolArgs));
    }
    EXPECT_EQ(withoutFenLines(repliesTo({"go perft 1"})).size(), 20u + 3) << "before any position: the start";

    const std::string refused = "info string go perft takes a depth from 1 to 20";
    EXPECT_EQ(repliesTo({"go perft", "go perft 0", "go perft 21", "go perft x", "go perft 3x"}),
              std::vector<std::string>(5, refused));
    EXPECT_EQ(
        repliesTo({"position fen 8/8/8/8/8/8/8/8 w - -", "go perft 2"}),
        (std::vector<std::string>{"info string invalid fen: not one king per side",
                                  "info string no valid position: the last position command was refused"}));
}

// bench [DEPTH]: the bench tool's lines (node counts and scores per position, the signature at its
// depth), with the engine's game and search untouched: the search after it counts the nodes a
// fresh engine counts.
TEST(Terminal, BenchPrintsTheBenchToolsLinesAndChangesNothing) {
    EngineProcess engine;
    const std::vector<std::string> lines = repliesTo(engine, {"position startpos moves e2e4", "bench 4"});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Nodes/second: ", 0), 0u) << lines.back();
    EXPECT_EQ(withoutSpeed(withoutFenLines(lines)), toolLines("bench", "4"));
    EXPECT_EQ(searchPrint(searchReplies(engine, {"go depth 7"})),
              searchPrint(searchReplies({"position startpos moves e2e4", "go depth 7"})));

    EXPECT_EQ(repliesTo(engine, {"bench 0", "bench 61", "bench x", "bench 3 4"}),
              std::vector<std::string>(4, "info string bench takes a depth from 1 to 60 (default 11)"));
}

// help: a line for every command the engine carries out, and where the tools are.
TEST(Terminal, HelpNamesEveryCommandAndTheTools) {
    const std::vector<std::string> lines = repliesTo({"help"});
    for (const char* command : {"uci", "isready", "ucinewgame", "position", "go", "stop", "ponderhit",
                                "setoption", "quit", "d", "eval", "go perft", "bench", "help"}) {
        bool found = false;
        for (const std::string& line : lines) found |= line.rfind(std::string("  ") + command + " ", 0) == 0;
        EXPECT_TRUE(found) << command;
    }
    std::string all;
    for (const std::string& line : lines) all += line + " ";
    for (const char* tool :
         {"ostrel-perft", "ostrel-bench", "ostrel-personality", "ostrel-eval", "ostrel-tune"})
        EXPECT_NE(all.find(tool), std::string::npos) << tool;
}

// During a search the terminal commands are not carried out, as "position" is not: the search
// writes only its own lines, and they wait for a command after it.
TEST(Terminal, NothingOfThemDuringASearch) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendLine("go infinite"));
    ASSERT_TRUE(engine.waitForLine("info depth"));
    const std::vector<std::string> lines = repliesTo(engine, {"d", "eval", "bench 1", "go perft 1", "help"});
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("info ", 0), 0u) << line;
    ASSERT_TRUE(engine.sendLine("stop"));
    ASSERT_TRUE(engine.waitForLine("bestmove"));
    EXPECT_EQ(repliesTo(engine, {"go perft 1"}).size(), 20u + 3);
}
