// bench/training/label-positions.mjs, run as a user runs it on a handful of positions whose scores are
// known in sign and size: each gets stockfish's score from white's view, a mate the clip, a score
// already there is replaced, other lines are copied, and tune reads the result. Skipped where
// node or Debian's stockfish is not installed (.ci/run installs both).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

const std::string Script = std::string(OSTREL_SOURCE_DIR) + "/bench/training/label-positions.mjs";
const char* const Stockfish = "/usr/games/stockfish";

class LabelScript : public PersonalityFiles {
protected:
    void SetUp() override {
        if (access(Stockfish, X_OK) != 0) GTEST_SKIP() << Stockfish << " is not installed";
        if (runProgram("node", "--version").status != 0) GTEST_SKIP() << "node is not installed";
        PersonalityFiles::SetUp();
    }
};

// The last word of line as a number; false when it is none.
bool lastNumber(const std::string& line, int& value) {
    const std::string word = line.substr(line.rfind(' ') + 1);
    char* end = nullptr;
    value = int(std::strtol(word.c_str(), &end, 10));
    return !word.empty() && *end == 0;
}

}  // namespace

TEST_F(LabelScript, ScoresEachPositionFromWhitesView) {
    const std::vector<std::string> input = {
        "# game 1: positions whose scores are known",
        "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1 1-0",        // a rook up
        "4k3/pppp4/8/8/8/8/PPPP4/R3K3 b - - 0 1 1-0 12345",  // the same, black to move, an old score
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1 1-0",          // white mates in one
        "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1 0-1",          // black mates in one
        "",
        "not a position",
        "# game 2",
        "8/8/4k3/8/8/3NK3/8/8 w - - 0 1 1/2-1/2",  // a knight alone cannot win
        "8/8/4k3/8/8/3NK3/8/8 b - -",              // no result: copied as it is
    };
    std::string text;
    for (const std::string& line : input) text += line + "\n";
    const std::string in = writeFile("in.txt", text), out = dir + "/out.txt";
    const ToolRun run = runProgram("node", Script + " --depth 8 --jobs 2 --clip 1500 " + in + " " + out);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("5 positions scored"), std::string::npos) << run.out;

    const std::vector<std::string> lines = linesOf(readFile(out));
    ASSERT_EQ(lines.size(), input.size()) << readFile(out);
    const struct {
        size_t line;
        int low, high;
    } scored[] = {{1, 300, 1499}, {2, 300, 1499}, {3, 1500, 1500}, {4, -1500, -1500}, {8, -99, 99}};
    for (const auto& s : scored) {
        const std::string& line = lines[s.line];
        SCOPED_TRACE(line);
        const std::string before = input[s.line].substr(0, input[s.line].find(" 12345"));
        EXPECT_EQ(line.rfind(before + " ", 0), 0u);
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), std::count(before.begin(), before.end(), ' ') + 1);
        int score = 0;
        ASSERT_TRUE(lastNumber(line, score));
        EXPECT_GE(score, s.low);
        EXPECT_LE(score, s.high);
    }
    for (size_t i : {0, 5, 6, 7, 9}) EXPECT_EQ(lines[i], input[i]);

    // tune reads every score; only the line that is no position is refused.
    const ToolRun tune =
        runProgram(toolPath("tune"), "--data " + out + " --epochs 0 --holdout 0 --out " + dir + "/fit.txt");
    EXPECT_EQ(tune.status, 0) << tune.out;
    EXPECT_NE(tune.out.find(" 5 with a score; 2 lines refused (lines 7, 10)\n"), std::string::npos) << tune.out;
}

// An engine that cannot run ends the script with status 1 and no output file, not a short one.
TEST_F(LabelScript, FailsWholeWhenTheEngineFails) {
    const std::string in = writeFile("in.txt", "4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1 1-0\n");
    const std::string out = dir + "/out.txt";
    const ToolRun run = runProgram("node", Script + " --engine " + dir + "/none --jobs 1 " + in + " " + out);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("cannot run"), std::string::npos) << run.out;
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    EXPECT_NE(access((out + ".partial").c_str(), F_OK), 0);

    const ToolRun bad = runProgram("node", Script + " --depth 0 " + in + " " + out);
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("usage"), std::string::npos) << bad.out;
}
