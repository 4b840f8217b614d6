// The tune tool, run as a program on data whose results the engine's own evaluation decided under
// a set with one parameter changed: the fit lowers the error on the positions it sees and on
// those it holds out, moves that parameter towards its true value, touches no parameter it was
// not given, writes a complete personality file, and comes out the same for any number of
// workers. With a judge's scores beside the results, the blend follows the scores as far as it
// is asked to, and without the blend the scores change nothing. Also: what the data reader
// refuses and skips, and the command lines it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/score_pair.h"
#include "eval/eval_support.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "search/worker.h"
#include "support/personality_files.h"
#include "support/tool_run.h"
#include "tuning/training.h"
#include "uci/personality.h"

namespace {

const std::string Tool = toolPath("tune");

ToolRun runTool(const std::string& args) { return runProgram(Tool, args); }

// A number with exactly six decimals, the whole of text.
bool sixDecimals(const std::string& text) {
    const size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || text.size() - dot - 1 != 6) return false;
    for (size_t i = 0; i < text.size(); i++)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// The two numbers of the line "PREFIX A -> B" (six decimals each), which must be there; false
// when it is not.
bool readArrow(const std::string& out, const std::string& prefix, double& a, double& b) {
    for (const std::string& text : linesOf(out)) {
        if (text.rfind(prefix + " ", 0) != 0) continue;
        std::istringstream words(text.substr(prefix.size()));
        std::string first, arrow, second, rest;
        if (!(words >> first >> arrow >> second) || (words >> rest)) continue;
        if (arrow != "->" || !sixDecimals(first) || !sixDecimals(second)) continue;
        a = std::stod(first);
        b = std::stod(second);
        return true;
    }
    return false;
}

constexpr int TrueKnight[2] = {5000, 5400};  // the built-in set has 3500 3900
constexpr int CheapKnight[2] = {2000, 2400};

// White's view of the evaluation of fen's quiet leaf under the built-in set with knights worth
// knight; false when the leaf is a mate.
bool leafScore(Worker& worker, const char* fen, const int* knight, int& score) {
    EvalTables tables = builtInTables();
    tables.params[P_nval] = makePair(knight[0], knight[1]);
    buildEvalTables(tables);
    Position root, leaf;
    if (readFen(root, fen) != 0 || !quietLeaf(worker, tables, root, leaf)) return false;
    score = sideToMove(leaf) == White ? evaluate(leaf, tables) : -evaluate(leaf, tables);
    return true;
}

// Positions of random games, a comment line before each game, each position with the result its
// quiet leaf's evaluation gives under the built-in set with knights worth TrueKnight: a win for
// the side ahead by more than half a pawn, else a draw. With misleadShare above 0 the games that
// share holds out are decided with knights worth CheapKnight instead, so that what the fit learns
// from the others makes the held-out error worse. With resultKnight, every result is decided with
// knights worth that instead; with scoreKnight, each line also carries a judge's score after its
// result, the leaf's evaluation with knights worth scoreKnight, times scoreTimes.
std::string knightData(double misleadShare = 0, const int* resultKnight = nullptr,
                       const int* scoreKnight = nullptr, int scoreTimes = 1) {
    Worker* const worker = createWorker();
    std::vector<Position> games[40];
    std::mt19937 rng(2024u);
    for (std::vector<Position>& game : games) appendRandomGames(game, rng, fenPosition(StartFen), 1, 70);
    std::string data = "# random games, results by the evaluation with knights worth 500 540\n";
    for (int g = 0; g < 40; g++) {
        // The positions of game g + 1 are the data's group g (each game keeps some).
        const int* knight = misleadShare > 0 && isHeldOut(uint32_t(g), misleadShare) ? CheapKnight : TrueKnight;
        if (resultKnight) knight = resultKnight;
        data += "# game " + std::to_string(g + 1) + "\n";
        for (size_t i = 10; i < games[g].size(); i++) {
            char fen[FenBufferSize];
            writeFen(games[g][i], fen);
            int v = 0, judged = 0;
            if (!leafScore(*worker, fen, knight, v)
                || (scoreKnight && !leafScore(*worker, fen, scoreKnight, judged)))
                continue;
            data += std::string(fen) + (v > 50 ? " 1-0" : v < -50 ? " 0-1" : " 1/2-1/2");
            if (scoreKnight) data += ' ' + std::to_string(judged * scoreTimes);
            data += '\n';
        }
    }
    destroyWorker(worker);
    return data;
}

// The data without its score column: the last word of a line whose word before it is a result.
std::string withoutScores(const std::string& data) {
    std::string out;
    for (const std::string& line : linesOf(data)) {
        const size_t blank = line.rfind(' ');
        const size_t before = blank == std::string::npos ? blank : line.rfind(' ', blank - 1);
        const std::string result =
            before == std::string::npos ? "" : line.substr(before + 1, blank - before - 1);
        const bool scored = result == "1-0" || result == "0-1" || result == "1/2-1/2";
        out += (scored ? line.substr(0, blank) : line) + "\n";
    }
    return out;
}

// The middlegame and endgame value of nval in a personality file tune wrote.
std::pair<int, int> knightIn(const std::string& path) {
    ScorePair set[EvalParamCount];
    int changed = 0;
    EXPECT_EQ(readPersonality(path.c_str(), set, &changed), PersonalityRead::Done) << path;
    return {pairMg(set[P_nval]), pairEg(set[P_nval])};
}

class TuneTool : public ToolTest {
protected:
    TuneTool() : ToolTest("tune") {}
};

}  // namespace

TEST_F(TuneTool, FitsAWrongParameterTowardsTheTruth) {
    const std::string data = writeFile("knights.txt", knightData());
    const std::string args = "--data " + data + " --params nval --epochs 8 --holdout 0.25 --out " + dir;
    const ToolRun run = runTool(args + "/fit.txt --threads 3");
    ASSERT_EQ(run.status, 0) << run.out;

    // The last line is the training error before and after, which fell; so did the held-out one.
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    double start = 0, end = 0, heldStart = 0, heldEnd = 0;
    ASSERT_TRUE(readArrow(lines.back(), "Error:", start, end)) << lines.back();
    EXPECT_LT(end, start * 0.9) << run.out;
    ASSERT_TRUE(readArrow(run.out, "Held-out error:", heldStart, heldEnd)) << run.out;
    EXPECT_LT(heldEnd, heldStart * 0.9) << run.out;

    // The scale is not at an end of its range.
    const size_t at = run.out.find("K = ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double k = std::strtod(run.out.c_str() + at + 4, nullptr);
    EXPECT_GT(k, 0.1);
    EXPECT_LT(k, 4.9);

    // The file names every parameter once and loads; only nval moved, both lanes towards the truth.
    int changed = 0;
    ScorePair fitted[EvalParamCount];
    ASSERT_EQ(readPersonality((dir + "/fit.txt").c_str(), fitted, &changed), PersonalityRead::Done);
    EXPECT_EQ(changed, 45);
    for (int i = 0; i < EvalParamCount; i++) {
        if (i == P_nval) continue;
        EXPECT_EQ(fitted[i], makePair(EvalParamTable[i].mg, EvalParamTable[i].eg)) << EvalParamTable[i].name;
    }
    const int lanes[2] = {pairMg(fitted[P_nval]), pairEg(fitted[P_nval])};
    const int defaults[2] = {EvalParamTable[P_nval].mg, EvalParamTable[P_nval].eg};
    for (int lane = 0; lane < 2; lane++) {
        EXPECT_GT(lanes[lane], defaults[lane]) << run.out;
        EXPECT_LT(std::abs(lanes[lane] - TrueKnight[lane]), std::abs(defaults[lane] - TrueKnight[lane]));
    }

    // One process alone finds the same set, to the last value and the last printed digit.
    const ToolRun alone = runTool(args + "/alone.txt --threads 1");
    ASSERT_EQ(alone.status, 0) << alone.out;
    EXPECT_EQ(readFile(dir + "/alone.txt"), readFile(dir + "/fit.txt"));
    EXPECT_EQ(linesOf(alone.out).back(), lines.back());
}

// Held-out games that disagree with the fitted ones: every epoch raises the held-out error, and
// with --patience the fit stops and writes the starting set, which had the lowest.
TEST_F(TuneTool, PatienceKeepsTheSetWithTheLowestHeldOutError) {
    const std::string data = writeFile("misleading.txt", knightData(0.25));
    const std::string args =
        "--data " + data + " --params nval --epochs 4 --holdout 0.25 --threads 2 --out " + dir;

    const ToolRun plain = runTool(args + "/plain.txt");
    ASSERT_EQ(plain.status, 0) << plain.out;
    double heldStart = 0, heldEnd = 0;
    ASSERT_TRUE(readArrow(plain.out, "Held-out error:", heldStart, heldEnd)) << plain.out;
    EXPECT_GT(heldEnd, heldStart) << plain.out;
    ScorePair fitted[EvalParamCount];
    int changed = 0;
    ASSERT_EQ(readPersonality((dir + "/plain.txt").c_str(), fitted, &changed), PersonalityRead::Done);
    EXPECT_GT(pairMg(fitted[P_nval]), EvalParamTable[P_nval].mg) << plain.out;

    const ToolRun patient = runTool(args + "/patient.txt --patience 2");
    ASSERT_EQ(patient.status, 0) << patient.out;
    EXPECT_NE(patient.out.find("Epoch 2:"), std::string::npos) << patient.out;
    EXPECT_EQ(patient.out.find("Epoch 3:"), std::string::npos) << patient.out;
    EXPECT_NE(patient.out.find("Kept the set of epoch 0, the lowest held-out error\n"), std::string::npos)
        << patient.out;
    double a = 0, b = 0;
    ASSERT_TRUE(readArrow(patient.out, "Held-out error:", a, b)) << patient.out;
    EXPECT_EQ(a, heldStart);
    EXPECT_EQ(b, heldStart);
    ASSERT_TRUE(readArrow(linesOf(patient.out).back(), "Error:", a, b)) << patient.out;
    EXPECT_EQ(a, b);
    ASSERT_EQ(readPersonality((dir + "/patient.txt").c_str(), fitted, &changed), PersonalityRead::Done);
    for (int i = 0; i < EvalParamCount; i++)
        EXPECT_EQ(fitted[i], makePair(EvalParamTable[i].mg, EvalParamTable[i].eg)) << EvalParamTable[i].name;
}

// Comments and blank lines are skipped, bad lines counted and named; with no epoch the output is
// the start file's set, whole, and the error stays where it was.
TEST_F(TuneTool, ReadsTheDataAndStartsFromAPersonalityFile) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string data = writeFile("small.txt", "# a comment\n" + start + " 1/2-1/2\n" + start +
                                                        "\n"                        // line 3: no result
                                                        "\n" +                      // blank
                                                        start + " 2-0\n" +          // line 5: no such result
                                                        "1-0\n"                     // line 6: no FEN
                                                        "   # indented comment\n" + //
                                                        "8/8/8/8/8/8/8/8 w - - 0-1\n" +  // line 8: no kings
                                                        "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1 1-0\n" +
                                                        "4k3/3pp3/8/8/8/8/8/4K3 b - - 0-1\n");
    ScorePair set[EvalParamCount];
    for (int i = 0; i < EvalParamCount; i++) set[i] = makePair(EvalParamTable[i].mg, EvalParamTable[i].eg);
    set[P_pval] = makePair(901, 1102);
    set[P_rook7th] = makePair(-3, 7);
    std::string text = "# start\n";
    for (int i = 0; i < EvalParamCount; i++)
        text += std::string(EvalParamTable[i].name) + " " + std::to_string(pairMg(set[i])) + " "
              + std::to_string(pairEg(set[i])) + "\n";
    const std::string from = writeFile("start.txt", text);

    const ToolRun run = runTool("--data " + data + " --start " + from
                                + " --epochs 0 --holdout 0 --threads 2 --out " + dir + "/out.txt");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Read 3 positions from " + data
                           + ": 3 for the fit, 0 held out (whole groups, 2 between comment lines); "
                             "4 lines refused (lines 3, 5, 6, 8)\n"),
              std::string::npos)
        << run.out;
    double a = 0, b = 0;
    ASSERT_TRUE(readArrow(linesOf(run.out).back(), "Error:", a, b)) << run.out;
    EXPECT_EQ(a, b);
    ScorePair out[EvalParamCount];
    int changed = 0;
    ASSERT_EQ(readPersonality((dir + "/out.txt").c_str(), out, &changed), PersonalityRead::Done);
    EXPECT_EQ(changed, 45);
    for (int i = 0; i < EvalParamCount; i++) EXPECT_EQ(out[i], set[i]) << EvalParamTable[i].name;

    // The comment on line 7 divides the positions into groups of one and two, held out whole: at
    // a share that holds out one group and not the other, one side gets one position, the other two.
    double share = 0.05;
    while (share < 1 && isHeldOut(0, share) == isHeldOut(1, share)) share += 0.05;
    ASSERT_LT(share, 1);
    const ToolRun half = runTool("--data " + data + " --epochs 0 --holdout " + std::to_string(share) + " --out "
                                 + dir + "/half.txt");
    const int held = isHeldOut(0, share) ? 1 : 2;
    EXPECT_NE(
        half.out.find(": " + std::to_string(3 - held) + " for the fit, " + std::to_string(held) + " held out"),
        std::string::npos)
        << half.out;
}

TEST_F(TuneTool, RefusesBadCommandLines) {
    const std::string data = writeFile("one.txt", "4k3/8/8/8/8/8/3PP3/4K3 w - - 1-0\n");
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--data " + data, 2, "usage"},
        {"--out " + dir + "/o.txt", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --params pval,nvall", 2,
         "unknown parameter nvall (nearest: nval)"},
        {"--data " + data + " --out " + dir + "/o.txt --params zzzz", 2, "(no parameter is close)"},
        {"--data " + data + " --out " + dir + "/o.txt --holdout 1", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --threads 0", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --patience 0", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --patience 2 --holdout 0", 2,
         "--patience watches the held-out error, and no position is held out"},
        {"--data " + data + " --out " + dir + "/o.txt --epochs", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --lambda 1.5", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --lambda -0.1", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --lambda half", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --lanes middle", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --score-scale 0", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --score-scale mine", 2, "usage"},
        {"--data " + data + " --out " + dir + "/o.txt --start " + dir + "/none.txt", 2, "does not exist"},
        {"--data " + dir + "/none.txt --out " + dir + "/o.txt", 1, "cannot be read"},
        // Neither a device, a pipe nor a folder is read: the first two could be read for ever.
        {"--data /dev/zero --out " + dir + "/o.txt", 1, "/dev/zero cannot be read: it is not a plain file"},
        {"--data " + fifo + " --out " + dir + "/o.txt", 1, "pipe cannot be read: it is not a plain file"},
        {"--data " + dir + " --out " + dir + "/o.txt", 1, "cannot be read: it is not a plain file"},
        {"--data " + data + " --out " + dir + "/o.txt --holdout 0.9999", 1, "no position to fit"},
        {"--data " + data + " --out " + dir + "/no/such/o.txt --epochs 0", 1, "cannot be written"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    }
}

// Results that a wrong knight decided and scores from the true one: the result alone pulls the
// knight towards the wrong value, the scores alone towards the true one. Without the blend the
// scores change nothing, to the last byte of the file; --lanes moves only the lanes it names.
TEST_F(TuneTool, TheBlendFollowsTheJudgesScores) {
    const std::string scored = knightData(0, CheapKnight, TrueKnight);
    ASSERT_TRUE(scored != withoutScores(scored));
    ASSERT_EQ(withoutScores(scored), knightData(0, CheapKnight));
    const std::string args =
        "--data data.txt --params nval --epochs 8 --holdout 0.25 --threads 2 --out fit.txt";
    const auto fit = [&](const std::string& folder, const std::string& data, const std::string& more) {
        EXPECT_EQ(std::system(("mkdir -p " + dir + "/" + folder).c_str()), 0);
        writeFile(folder + "/data.txt", data);
        const ToolRun run = runProgram("cd " + dir + "/" + folder + " && " + Tool, args + more);
        EXPECT_EQ(run.status, 0) << run.out;
        return run;
    };
    const ToolRun plain = fit("plain", withoutScores(scored), "");
    const ToolRun one = fit("one", scored, " --lambda 1");
    const ToolRun judged = fit("judged", scored, " --lambda 0");
    const ToolRun eg = fit("eg", scored, " --lambda 0 --lanes eg");

    EXPECT_EQ(readFile(dir + "/one/fit.txt"), readFile(dir + "/plain/fit.txt"));
    EXPECT_EQ(linesOf(one.out).back(), linesOf(plain.out).back());
    EXPECT_NE(one.out.find(" with a score\n"), std::string::npos) << one.out;
    EXPECT_EQ(plain.out.find("with a score"), std::string::npos) << plain.out;
    EXPECT_EQ(readFile(dir + "/plain/fit.txt").find("Targets"), std::string::npos);

    const int defaults[2] = {EvalParamTable[P_nval].mg, EvalParamTable[P_nval].eg};
    const auto [plainMg, plainEg] = knightIn(dir + "/plain/fit.txt");
    EXPECT_LT(plainMg, defaults[0]) << plain.out;
    EXPECT_LT(plainEg, defaults[1]) << plain.out;
    const auto [judgedMg, judgedEg] = knightIn(dir + "/judged/fit.txt");
    EXPECT_LT(std::abs(judgedMg - TrueKnight[0]), std::abs(defaults[0] - TrueKnight[0]) / 2) << judged.out;
    EXPECT_LT(std::abs(judgedEg - TrueKnight[1]), std::abs(defaults[1] - TrueKnight[1]) / 2) << judged.out;
    const auto [egMg, egEg] = knightIn(dir + "/eg/fit.txt");
    EXPECT_EQ(egMg, defaults[0]) << eg.out;
    EXPECT_GT(egEg, defaults[1]) << eg.out;

    // The blended fit says what it fitted to, and judges itself against the results as well.
    EXPECT_NE(judged.out.find("Targets: 0 x result + 1 x sigmoid(K x score / 400) for the "), std::string::npos)
        << judged.out;
    EXPECT_NE(judged.out.find("\nAgainst the results alone: error "), std::string::npos) << judged.out;
    EXPECT_NE(readFile(dir + "/judged/fit.txt").find("\n# Targets: 0 x result + 1 x sigmoid(K x score / 400)"),
              std::string::npos);
    EXPECT_NE(readFile(dir + "/eg/fit.txt").find("\n# Only the endgame lanes were fitted.\n"),
              std::string::npos);
    EXPECT_NE(judged.out.find("\nPeak memory: "), std::string::npos) << judged.out;
}

// Lines with and without the score column read side by side; a score that does not read refuses
// its line, counted and named apart from the lines that do not read at all, and the fit goes on.
TEST_F(TuneTool, ReadsTheScoreColumn) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string data = writeFile("scores.txt", "# game 1\n" +                 // line 1
                                                         start + " 1/2-1/2 15\n" +  // 2
                                                         start + " 1-0\n" +         // 3: no score
                                                         start + " 1-0 mate\n" +    // 4: bad score
                                                         start + " 0-1 -40000\n" +  // 5: beyond the limit
                                                         start + " 35\n" +          // 6: no result
                                                         "# game 2\n" +             // 7
                                                         "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1 1-0 +250\n"
                                                         + "4k3/3pp3/8/8/8/8/8/4K3 b - - 0-1 -300\n"
                                                         + "4k3/3pp3/8/8/8/8/8/4K3 b - - 0-1 1.5\n");  // 10
    for (const char* lambda : {"1", "0.3"}) {
        const ToolRun run = runTool("--data " + data + " --epochs 1 --holdout 0 --lambda " + lambda + " --out "
                                    + dir + "/out.txt");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(
                      "Read 4 positions from " + data
                      + ": 4 for the fit, 0 held out (whole groups, 2 between comment lines); 3 with a score; "
                        "1 line refused (line 6); 3 lines refused for a score that does not read "
                        "(lines 4, 5, 10)\n"),
                  std::string::npos)
            << run.out;
    }
}

// A judge whose centipawns are twice this evaluation's (its own evaluation, doubled): read through
// K, its scores ask for dearer material; read through their own scale, which tune finds at half K,
// they are exactly what the evaluation says already, and nothing moves.
TEST_F(TuneTool, TheScoresOwnScaleTakesTheJudgesCentipawnsForWhatTheyAre) {
    const int knight[2] = {EvalParamTable[P_nval].mg, EvalParamTable[P_nval].eg};
    const std::string data = writeFile("double.txt", knightData(0, knight, knight, 2));
    const std::string args =
        "--data " + data
        + " --params pval,nval,bval,rval,qval --epochs 6 --holdout 0 --threads 2 --lambda 0 --out ";
    const ToolRun atK = runTool(args + dir + "/k.txt");
    const ToolRun own = runTool(args + dir + "/own.txt --score-scale own");
    ASSERT_EQ(atK.status, 0) << atK.out;
    ASSERT_EQ(own.status, 0) << own.out;
    ScorePair k[EvalParamCount], o[EvalParamCount];
    int changed = 0;
    ASSERT_EQ(readPersonality((dir + "/k.txt").c_str(), k, &changed), PersonalityRead::Done);
    ASSERT_EQ(readPersonality((dir + "/own.txt").c_str(), o, &changed), PersonalityRead::Done);
    int dearer = 0;
    for (int p : {P_pval, P_nval, P_bval, P_rval, P_qval}) {
        SCOPED_TRACE(EvalParamTable[p].name);
        EXPECT_EQ(o[p], makePair(EvalParamTable[p].mg, EvalParamTable[p].eg)) << own.out;
        EXPECT_GE(pairMg(k[p]), EvalParamTable[p].mg) << atK.out;
        dearer += pairMg(k[p]) > EvalParamTable[p].mg;
    }
    EXPECT_GE(dearer, 3) << atK.out;

    double scale = 0, kValue = 0;
    ASSERT_EQ(std::sscanf(own.out.substr(own.out.find("K = ")).c_str(), "K = %lf", &kValue), 1) << own.out;
    const size_t at = own.out.find("at their own scale ");
    ASSERT_NE(at, std::string::npos) << own.out;
    scale = std::strtod(own.out.c_str() + at + 19, nullptr);
    EXPECT_NEAR(scale, kValue / 2, 0.01) << own.out;
    char text[64];
    std::snprintf(text, sizeof text, "sigmoid(%.6f x score / 400)", scale);
    EXPECT_NE(own.out.find(text), std::string::npos) << own.out;
    EXPECT_NE(readFile(dir + "/own.txt").find(text), std::string::npos);
}
