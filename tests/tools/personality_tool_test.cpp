// The personality tool, run as a program: defaults is the built-in set and searches as the
// engine without a file does, current lists what the loader puts in, and check names each fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/score_pair.h"
#include "eval/params.h"
#include "support/engine_process.h"
#include "support/personality_files.h"
#include "support/tool_run.h"
#include "uci/personality.h"

namespace {

const std::string Tool = toolPath("personality");

ToolRun runTool(const std::string& args) { return runProgram(Tool, args); }

// The line of the defaults output that holds a parameter: three comment lines come first.
int defaultsLine(int param) { return 4 + param; }

// The defaults output with one parameter's line replaced (by nothing, when with is empty).
std::string defaultsWith(int param, const std::string& with) {
    std::string text;
    for (const std::string& line : linesOf(runTool("defaults").out)) {
        if (line.rfind(std::string(EvalParamTable[param].name) + " ", 0) == 0) {
            if (!with.empty()) text += with + "\n";
        } else {
            text += line + "\n";
        }
    }
    return text;
}

class PersonalityTool : public ToolTest {
protected:
    PersonalityTool() : ToolTest("personality") {}
};

// The node count of a fixed-depth search from the start position in a fresh engine, after
// loading the personality file at path (none when empty).
long long searchNodes(const std::string& path) {
    EngineProcess engine;
    if (!engine.started()) return -1;
    if (!path.empty()) {
        engine.sendLine("setoption name personalityFile value " + path);
        if (!engine.waitForLine("info string personality file =")) return -1;
    }
    engine.sendLine("position startpos");
    engine.sendLine("go depth 9");
    std::vector<std::string> lines;
    if (!engine.waitForLine("bestmove", nullptr, 60000, &lines)) return -1;
    engine.sendLine("quit");
    long long nodes = -1;
    for (const std::string& line : lines)
        if (line.rfind("info depth 9 ", 0) == 0)
            std::sscanf(line.substr(line.find(" nodes ")).c_str(), " nodes %lld", &nodes);
    return nodes;
}

}  // namespace

// The defaults output is personalities/defaults.txt, loads as the built-in set, passes the check,
// and the engine searches with it node for node as without a file (while one changed value
// changes the count, so the comparison can tell).
TEST_F(PersonalityTool, DefaultsAreTheBuiltInSet) {
    const ToolRun defaults = runTool("defaults");
    ASSERT_EQ(defaults.status, 0) << defaults.out;
    EXPECT_EQ(defaults.out, readFile(std::string(OSTREL_SOURCE_DIR) + "/personalities/defaults.txt"));
    const std::vector<std::string> lines = linesOf(defaults.out);
    ASSERT_EQ(lines.size(), size_t(defaultsLine(EvalParamCount - 1)));
    for (int i = 0; i < defaultsLine(0) - 1; i++) EXPECT_EQ(lines[i][0], '#') << lines[i];

    const std::string path = writeFile("defaults.txt", defaults.out);
    for (int i = 0; i < EvalParamCount; i++) engine->eval.params[i] = makePair(1, 1);
    EXPECT_EQ(load(path), "info string 45 parameters changed out of 45 total\n");
    for (int i = 0; i < EvalParamCount; i++)
        EXPECT_EQ(params()[i], makePair(EvalParamTable[i].mg, EvalParamTable[i].eg)) << EvalParamTable[i].name;

    const ToolRun check = runTool("check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(linesOf(check.out).back(),
              "summary: 44 of 44 parameters named, 0 faults, loading reports 45 changed");

    const long long builtIn = searchNodes("");
    ASSERT_GT(builtIn, 0);
    EXPECT_EQ(searchNodes(path), builtIn);
    EXPECT_NE(searchNodes(writeFile("changed.txt", defaultsWith(P_pval, "pval 810 1050"))), builtIn);
}

// The tuned set shipped beside them names every parameter and nothing else, so that loading it
// leaves none at 0.
TEST_F(PersonalityTool, ShippedTunedSetIsComplete) {
    const ToolRun check = runTool("check " + std::string(OSTREL_SOURCE_DIR) + "/personalities/tuned.txt");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(linesOf(check.out).back().rfind("summary: 44 of 44 parameters named, 0 faults,", 0), 0u)
        << check.out;
}

// current lists all 44 parameters in the table's order with the values the engine's loader puts
// in (itself the oracle here): 0 for every parameter the file leaves out.
TEST_F(PersonalityTool, CurrentIsWhatLoadingGives) {
    const std::string longWord(PersonalityLineRoom, 'x');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"one parameter", "pval 900 1100\n"},
        {"rook7th, comments, skipped lines", "# pval 1 2\nrook7th 50 150\npval 1 2 3\nnval 7\n  #bval 1 2\n"},
        {"last line wins, bad numbers read as far as they go", "pval 1 2\npval 12abc -x\nhmb\t-7\t+8\r\n"},
        {"values wrap", "pval 1073741824 -1073741825\nnval 99999999999999999999 3221225473\n"},
        {"long line read as two", longWord + "qval 5 6\n" + longWord.substr(1) + "bval 5 6\n"},
        {"defaults with one line gone", defaultsWith(P_hmb, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("p.txt", c.text);
        const ToolRun current = runTool("current " + path);
        ASSERT_EQ(current.status, 0) << current.out;
        const std::string reply = load(path);

        std::vector<std::string> listed;
        int said = -1;
        for (const std::string& line : linesOf(current.out)) {
            if (line[0] != '#') listed.push_back(line);
            else if (line.find("Loading says ") != std::string::npos)
                std::sscanf(line.substr(line.find("Loading says ")).c_str(), "Loading says %d", &said);
        }
        EXPECT_EQ(reply, "info string " + std::to_string(said) + " parameters changed out of 45 total\n");
        ASSERT_EQ(listed.size(), size_t(EvalParamCount));
        for (int i = 0; i < EvalParamCount; i++) {
            const std::string want = std::string(EvalParamTable[i].name) + " "
                                   + std::to_string(pairMg(params()[i])) + " "
                                   + std::to_string(pairEg(params()[i]));
            EXPECT_EQ(listed[i], want);
        }
    }
    EXPECT_EQ(runTool("current " + dir + "/nope.txt").status, 2);
}

// check passes a complete clean file and fails each broken one, naming the fault on the line
// that holds it; every report line other than skipped comments and the summary is a fault line.
TEST_F(PersonalityTool, CheckNamesEachFault) {
    const std::string longWord(PersonalityLineRoom, 'x');
    const auto line = [](int param, const std::string& text) {
        return "line " + std::to_string(defaultsLine(param)) + ": " + text;
    };
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> expect;  // report lines that must be there
        int faultLines;                   // report lines besides comments, blanks and the summary
    } cases[] = {
        {"comment lines only",
         "# pval 800 1050\n#nval 3500 3900\n",
         {"line 1: skipped: comment", "line 2: skipped: comment",
          "missing: pmob is not named and becomes 0 (built-in 36 115)",
          "missing: hmb is not named and becomes 0 (built-in 90 20)",
          "summary: 0 of 44 parameters named, 44 faults (44 missing), loading reports 0 changed"},
         44},
        {"four words",
         defaultsWith(P_hmb, "hmb 90 20 5"),
         {line(P_hmb, "skipped: 4 words, a parameter line has 3"),
          "missing: hmb is not named and becomes 0 (built-in 90 20)"},
         2},
        {"two words",
         defaultsWith(P_nwp, "nwp 25"),
         {line(P_nwp, "skipped: 2 words, a parameter line has 3")},
         2},
        {"bad number",
         defaultsWith(P_nval, "nval 3500 39x0"),
         {line(P_nval, "bad number: nval eg \"39x0\" reads as 39"),
          "summary: 44 of 44 parameters named, 1 fault (1 bad number), loading reports 45 changed"},
         1},
        {"no number at all",
         defaultsWith(P_bval, "bval - 4000"),
         {line(P_bval, "bad number: bval mg \"-\" reads as 0")},
         1},
        {"unknown name",
         defaultsWith(P_pval, "pawnvalue 800 1050"),
         {line(P_pval, "unknown name: pawnvalue (nearest: pval)"),
          "missing: pval is not named and becomes 0 (built-in 800 1050)"},
         2},
        {"unknown name, a tie broken by the beginning",
         defaultsWith(P_qval, "queenvalue 9800 11800"),
         {line(P_qval, "unknown name: queenvalue (nearest: qval)")},
         2},
        {"unknown name, nothing close",
         defaultsWith(P_hmb, "xyzzy 90 20"),
         {line(P_hmb, "unknown name: xyzzy (no parameter is close)")},
         2},
        {"name in the wrong case",
         defaultsWith(P_hmb, "Hmb 90 20"),
         {line(P_hmb, "unknown name: Hmb (nearest: hmb; names are case-sensitive)")},
         2},
        {"missing parameter",
         defaultsWith(P_ksarea, ""),
         {"missing: ksarea is not named and becomes 0 (built-in 5 0)",
          "summary: 43 of 44 parameters named, 1 fault (1 missing), loading reports 44 changed"},
         1},
        {"values that wrap",
         defaultsWith(P_qval, "qval 2147483648 -1073741825"),
         {line(P_qval, "wraps: qval mg 2147483648 is stored as 0, a lane holds -1073741824 to 1073741823"),
          line(P_qval,
               "wraps: qval eg -1073741825 is stored as 1073741823, a lane holds -1073741824 to 1073741823"),
          "sum wraps: the endgame terms of one evaluation can add up to 19327800882, beyond the 1073741823 the "
          "lane holds; the largest shares: qval 19327352814, rval 124000, bval 80000, nval 78000, ppinc 55040"},
         3},
        // Each value fits its lane, but a position adds them up past what the phase blend takes
        // (such a set once checked clean, and evaluated to 106977971 through a wrapped blend).
        {"values whose sum wraps",
         defaultsWith(P_pval, "pval 6000000 6000000"),
         {"sum wraps: the middlegame terms of one evaluation can add up to 96555308, beyond the 89478485 the "
          "phase blend holds; the largest shares: pval 96000000, qval 176400, rval 100000, bval 72000, nval 70000",
          "summary: 44 of 44 parameters named, 2 faults (2 sum wraps), loading reports 45 changed"},
         2},
        {"repeated name",
         defaultsWith(P_hmb, "hmb 90 20\npval 1 2"),
         {"line 48: repeated: pval, also on line " + std::to_string(defaultsLine(P_pval))
          + "; the last one counts"},
         1},
        {"line too long",
         defaultsWith(P_pval, longWord + "pval 800 1050"),
         {line(P_pval, "skipped: 1 word, a parameter line has 3"),
          line(P_pval, "too long: past 1022 characters the rest is read as a line of its own")},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun check = runTool("check " + writeFile("p.txt", c.text));
        EXPECT_EQ(check.status, 1) << check.out;
        const std::vector<std::string> lines = linesOf(check.out);
        for (const std::string& want : c.expect)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << check.out;
        int faultLines = 0;
        for (const std::string& l : lines)
            if (l.find(": skipped: comment") == std::string::npos && l.rfind("summary: ", 0) != 0) faultLines++;
        EXPECT_EQ(faultLines, c.faultLines) << check.out;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("summary: ", 0), 0u) << check.out;
    }

    // A file that cannot be read: nothing checked, status 2.
    for (const std::string& path : {dir + "/nope.txt", dir}) {
        const ToolRun check = runTool("check " + path);
        EXPECT_EQ(check.status, 2) << path << "\n" << check.out;
        EXPECT_NE(check.out.find(path), std::string::npos) << check.out;
    }
}

// The table of the search keys in docs/search.md is the tool's: on a mismatch the test prints the
// table to paste between the marks.
TEST_F(PersonalityTool, KeysTableIsTheDocs) {
    const ToolRun keys = runTool("keys");
    ASSERT_EQ(keys.status, 0);
    EXPECT_EQ(linesOf(keys.out).size(), size_t(SearchParamCount + 2));
    const std::string docs = readFile(std::string(OSTREL_SOURCE_DIR) + "/docs/search.md");
    const std::string begin = "<!-- keys:begin -->\n", end = "<!-- keys:end -->";
    const size_t from = docs.find(begin), to = docs.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(docs.substr(from + begin.size(), to - from - begin.size()), keys.out)
        << "paste this between the marks of docs/search.md:\n"
        << keys.out;
}
