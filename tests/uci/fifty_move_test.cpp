// The fifty-move rule through the real engine: a position whose half-move clock has reached 100
// is a draw unless its side to move is mated, at the root and in every node below it, with the
// clock read from the FEN and run on across the moves of "position".
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "movegen/textmove.h"
#include "support/engine_process.h"
#include "support/positions.h"

namespace {

// The last completed iteration of a search: its score ("cp N" or "mate N") and its line.
struct Outcome {
    std::string score;
    std::vector<std::string> pv;
    std::vector<std::string> scores;  // of every full info line, in order
    std::string bestmove;
};

Outcome searchOf(const std::string& position, const std::string& go) {
    EngineProcess engine;
    Outcome out;
    EXPECT_TRUE(engine.sendLine(position));
    EXPECT_TRUE(engine.sendLine(go));
    for (std::string line; engine.readLine(line, 30000);) {
        if (line.rfind("bestmove ", 0) == 0) {
            out.bestmove = line.substr(9, line.find(' ', 9) - 9);
            break;
        }
        if (line.rfind("info depth ", 0) != 0 || line.find(" pv ") == std::string::npos) continue;
        std::istringstream in(line.substr(line.find(" score ") + 7));
        std::string kind, value, word;
        in >> kind >> value;
        out.score = kind + " " + value;
        out.scores.push_back(out.score);
        out.pv.clear();
        while (in >> word)
            if (word == "pv") break;
        while (in >> word) out.pv.push_back(word);
    }
    return out;
}

int centipawns(const std::string& score) {
    if (score.rfind("cp ", 0) == 0) return std::stoi(score.substr(3));
    return std::stoi(score.substr(5)) > 0 ? 100000 : -100000;
}

// The ply of pv (1 for its first move) after which the clock is back at 0: a capture or a pawn
// move; 0 when none of its moves resets it.
int firstReset(const char* fen, const std::vector<std::string>& pv) {
    Position line[64];
    line[0] = fenPosition(fen);
    for (size_t i = 0; i < pv.size() && i + 1 < 64; i++) {
        EXPECT_TRUE(playTextMove(line[i], line[i + 1], pv[i].c_str())) << pv[i];
        if (line[i + 1].halfmoves == 0) return int(i + 1);
    }
    return 0;
}

}  // namespace

// What the clock near 100 does to the score and the move: a mate still mates, a win that the
// clock runs out on is a draw, and a capture or pawn move that keeps the win is taken in time.
TEST(FiftyMoveRule, ClockNearOneHundred) {
    struct Case {
        const char* what;
        const char* fen;
        const char* go;
        const char* score;  // exactly this, or "win": at least +300
        const char* move;   // the bestmove, or "reset" for a capture or pawn move, or "" for any
    } const cases[] = {
        {"a mate in one with the 99th half-move played is still mate",
         "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80", "go depth 8", "mate 1", "d1d8"},
        {"queen against king at 99: no mate at once, no reset, a draw", "8/8/8/3k4/8/8/8/Q3K3 w - - 99 80",
         "go depth 12", "cp 0", ""},
        {"the same at clock 0 is a win", "8/8/8/3k4/8/8/8/Q3K3 w - - 0 80", "go depth 12", "win", ""},
        {"rook against king at 90: mate is more than five moves away, a draw",
         "8/8/3k4/8/8/8/6R1/6K1 w - - 90 80", "go depth 14", "cp 0", ""},
        {"with a pawn beside it at 98 only the pawn keeps the win, now", "8/8/3k4/8/8/8/P5R1/6K1 w - - 98 80",
         "go depth 12", "win", "reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = searchOf(std::string("position fen ") + c.fen, c.go);
        ASSERT_FALSE(out.score.empty());
        if (std::string(c.score) == "win") {
            EXPECT_GE(centipawns(out.score), 300) << out.score;
        } else {
            EXPECT_EQ(out.score, c.score);
        }
        if (std::string(c.move) == "reset") {
            EXPECT_EQ(firstReset(c.fen, {out.bestmove}), 1) << out.bestmove;
        } else if (c.move[0]) {
            EXPECT_EQ(out.bestmove, c.move);
        }
    }
}

// At clock 90 the rook-and-pawn ending is still won: the line the engine expects pushes the pawn
// (or captures) before the clock reaches 100, where the rook alone would have drawn (above). With
// the clock at 0 the same search leaves the pawn at home for the first twelve half-moves.
TEST(FiftyMoveRule, AtNinetyTheWinningLineResetsTheClockInTime) {
    const char* const fen = "2k5/8/8/8/8/8/4P3/R3K3 w - - 90 80";
    const Outcome out = searchOf(std::string("position fen ") + fen, "go depth 14");
    EXPECT_GE(centipawns(out.score), 300) << out.score;
    const int reset = firstReset(fen, out.pv);
    EXPECT_GE(reset, 1);
    EXPECT_LE(reset, 9) << "the clock would reach 100 at the tenth half-move";
}

// A root whose clock has reached 100 is drawn before any move: every reported score is 0, from
// the first iteration on, even where a capture would start the count afresh and win. The clock
// runs on from the FEN's value across the moves of "position".
TEST(FiftyMoveRule, RootAtOneHundredScoresZeroAtOnce) {
    struct Case {
        const char* what;
        std::string position;
        bool drawn;
    } const cases[] = {
        {"99 and a quiet move: black would take the rook",
         "position fen 7k/8/8/8/8/R2q4/8/7K w - - 99 80 moves h1g1", true},
        {"the same from clock 0", "position fen 7k/8/8/8/8/R2q4/8/7K w - - 0 80 moves h1g1", false},
        {"97 and three quiet moves", "position fen 7k/8/8/8/8/8/q7/7K w - - 97 80 moves h1g1 a2b2 g1h1", true},
        {"the same three moves from clock 0", "position fen 7k/8/8/8/8/8/q7/7K w - - 0 80 moves h1g1 a2b2 g1h1",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = searchOf(c.position, "go depth 12");
        ASSERT_FALSE(out.scores.empty());
        EXPECT_FALSE(out.bestmove.empty());
        if (c.drawn) {
            for (const std::string& score : out.scores) EXPECT_EQ(score, "cp 0");
        } else {
            EXPECT_GE(centipawns(out.score), 300) << out.score;
        }
    }
}
