// The eval tool, run as a program: its trace ends with the score evaluate gives in this process,
// the printed groups add up to the printed total, a personality file changes the score as loading
// it into the engine does, and bad input ends with a message and status 2.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/score_pair.h"
#include "eval/evaluate.h"
#include "support/engine_process.h"
#include "support/personality_files.h"
#include "support/positions.h"
#include "support/tables.h"
#include "support/tool_run.h"

namespace {

const std::string Tool = toolPath("eval");

const std::string Middlegame = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

struct TraceRun {
    std::vector<std::string> out;
    std::string err;
    int status = -1;
};

TraceRun runTool(const std::vector<std::string>& args) {
    TraceRun run;
    EngineProcess tool(args, Tool);
    if (!tool.started()) return run;
    for (std::string line; tool.readLine(line, 10000);) run.out.push_back(line);
    tool.waitExit(run.status, 10000);
    run.err = tool.errorText();
    return run;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The score evaluate gives for fen with the parameters now loaded.
int engineScore(const std::string& fen, const EvalTables& t = builtInTables()) {
    return evaluate(fenPosition(fen.c_str()), t);
}

const char* const Groups[] = {
    "Material and squares", "Pawn structure",       "Passed pawns", "King safety", "Mobility",
    "Rooks and queens",     "Pieces and own pawns", "Pawn threats", "Outposts",    "Blocked pawns",
    "Minors behind pawns",  "Bishop pair",
};

// The six numbers of a table row (white mg eg, black mg eg, difference mg eg); a dash reads as 0.
bool rowValues(const std::vector<std::string>& out, const std::string& name, int v[6]) {
    for (const std::string& line : out) {
        if (line.rfind(name + "  ", 0) != 0) continue;
        const std::vector<std::string> words = wordsOf(line.substr(name.size()));
        if (words.size() != 6) return false;
        for (int i = 0; i < 6; i++) v[i] = words[i] == "-" ? 0 : std::stoi(words[i]);
        return true;
    }
    return false;
}

class EvalTool : public ToolTest {
protected:
    EvalTool() : ToolTest("eval") {}
};

}  // namespace

// Positions as the FEN's fields or one argument, each side to move, the bitbase, opposite
// bishops and passers that can or cannot advance.
TEST_F(EvalTool, TraceEndsWithTheEngineScoreAndItsGroupsAddUp) {
    const struct {
        std::vector<std::string> args;
        std::string fen;
        std::vector<std::string> lines;  // lines the trace must hold
    } cases[] = {
        {{"startpos"}, StartFen, {"Tempo           white to move: 0 + 90 = 90"}},
        {wordsOf(Middlegame), Middlegame, {"Phase           24 of 24 (bishop 1, rook 2, queen 6)"}},
        {{"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 2 3"},
         "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 2 3",
         {"Passed pawns: none"}},
        {{"4k3/r7/4P3/8/8/8/8/4K3", "w", "-", "-"},
         "4k3/r7/4P3/8/8/8/8/4K3 w - -",
         {"  white e6: value 614/983, own king 6 away 0/30, black king 1 away 0/270, stuck -61/-98"}},
        {{"4k3/2P5/8/4P3/1p3P1p/8/p7/4K3 w - -"},
         "4k3/2P5/8/4P3/1p3P1p/8/p7/4K3 w - -",
         {"  white f4: value 114/183, own king 4 away 0/90, black king 3 away 0/120",
          "  black a2: value 1014/1623, own king 7 away 0/0, white king 4 away 0/90, free 405/649"}},
        {{"4k3/p4b2/8/8/8/8/P2B4/4K3 w - -"},
         "4k3/p4b2/8/8/8/8/P2B4/4K3 w - -",
         {"Bishops scale   x 0.5, opposite-coloured bishops and no other pieces: 404",
          "Ending scale    x 0.55, the side the blend favours (white) has 1 pawn: 222"}},
        {{"4k3/8/4K3/4P3/8/8/8/8 b - -"},
         "4k3/8/4K3/4P3/8/8/8/8 b - -",
         {"Bitbase         win (white pawn on e5): 404 centipawns, white's view"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const TraceRun run = runTool(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(run.out.back(), "Evaluation: " + std::to_string(engineScore(c.fen)));
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(run.out.begin(), run.out.end(), line), run.out.end())
                << "no line \"" << line << "\"";

        int total[6];
        const bool bitbase = c.fen == "4k3/8/4K3/4P3/8/8/8/8 b - -";
        ASSERT_EQ(rowValues(run.out, "Total", total), !bitbase);
        if (bitbase) continue;
        ScorePair sum = 0;
        for (const char* group : Groups) {
            int v[6];
            ASSERT_TRUE(rowValues(run.out, group, v)) << "no row " << group;
            EXPECT_EQ(makePair(v[4], v[5]), pairSub(makePair(v[0], v[1]), makePair(v[2], v[3]))) << group;
            sum = pairAdd(sum, makePair(v[4], v[5]));
        }
        EXPECT_EQ(sum, makePair(total[4], total[5]));
    }
}

// The pawn-loving file changes the score exactly as loading it into the engine does; the
// built-in set written as a file changes nothing. -p may stand before the FEN.
TEST_F(EvalTool, PersonalityFileChangesTheScoreAsTheEngineLoadsIt) {
    const std::string fen = "3r1rk1/p4ppp/1pn1b3/2p1P3/2P5/1PN1B3/P4PPP/3R1RK1 b - - 2 18";
    const std::string builtIn = "Evaluation: " + std::to_string(engineScore(fen));
    const TraceRun plain = runTool({fen});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.back(), builtIn);

    const std::string defaults = std::string(OSTREL_SOURCE_DIR) + "/personalities/defaults.txt";
    EXPECT_EQ(runTool({"-p", defaults, fen}).out.back(), builtIn);

    const std::string pawnLover = std::string(OSTREL_SOURCE_DIR) + "/personalities/pawn-lover.txt";
    const TraceRun loved = runTool({fen, "-p", pawnLover});
    ASSERT_EQ(loved.status, 0) << loved.err;
    load(pawnLover);
    const std::string changed = "Evaluation: " + std::to_string(engineScore(fen, engine->eval));
    EXPECT_NE(changed, builtIn);
    EXPECT_EQ(loved.out.back(), changed);
    EXPECT_EQ(loved.out[1], "Parameters      " + pawnLover + " (45 parameters changed out of 45)");
}

TEST_F(EvalTool, BadInputEndsWithAMessageAndStatus2) {
    const std::string missing = dir + "/missing.txt";
    const struct {
        std::vector<std::string> args;
        std::string message;  // part of standard error
    } cases[] = {
        {{}, "usage: "},
        {{"startpos", "-p"}, "usage: "},
        {{"startpos", "-x"}, "usage: "},
        {{"startpos", "-p", missing, "-p", missing}, "usage: "},
        {{"8/8/8/8/8/8/8/8", "w", "-", "-"},
         "eval: refused FEN \"8/8/8/8/8/8/8/8 w - -\": not one king per side"},
        {{"hello world"}, "eval: refused FEN \"hello world\": placement is not eight ranks of eight squares"},
        {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "x"}, "side to move is neither w nor b"},
        {{"4k3/8/8/8/8/8/8/4K2P w - -"}, "pawn on the first or last rank"},
        {{"4k3/8/8/8/8/8/8/4R1K1 w - -"}, "side not to move in check"},
        {{"startpos", "-p", missing}, "eval: personality file " + missing + " does not exist"},
        {{"startpos", "-p", dir}, "eval: personality file " + dir + " cannot be read"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const TraceRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out.front();
    }
}
