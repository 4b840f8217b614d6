/*
 * Feeds whole position command lines to the real command handler and checks three results: the
 * text printed on stdout, the game left in the engine, and, in the last test, the text written to
 * the log. Each test gets a fresh engine from the fixture, but the cases inside one test share it,
 * so a command must fully replace what the previous one left. Accepted commands are judged by the
 * chain of records in the game's history, refused ones by their single reply line and an emptied
 * game.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "frame/log.h"
#include "support/tables.h"
#include "uci/commands.h"
#include "uci/uci.h"

namespace {

// An engine of the test's own, whose game the position command sets.
class PositionCommand : public ::testing::Test {
protected:
    // Splits a command line into words and hands it to the position command; gives back what the
    // command printed.
    std::string runPosition(const std::string& line) {
        // strtok writes zeros over the spaces, so it needs a writable copy of the line. The words
        // point into this buffer, which therefore has to outlive the call to commandPosition.
        std::vector<char> buffer(line.begin(), line.end());
        // A vector built from a string has no terminating zero, and strtok would read past the end
        // without one.
        buffer.push_back(0);
        std::vector<char*> words;
        // The first word is "position" itself and is counted, so "position startpos moves e2e4"
        // arrives as four words. Runs of spaces count as one separator.
        for (char* w = std::strtok(buffer.data(), " "); w; w = std::strtok(nullptr, " ")) words.push_back(w);
        ::testing::internal::CaptureStdout();
        commandPosition(*engine, int(words.size()), words.data());
        // Ends the capture as well as reading it. GoogleTest allows one stdout capture at a time,
        // so the next call could not start its own if this one stayed open.
        return ::testing::internal::GetCapturedStdout();
    }
    const Game& game() { return engine->game; }
    TestEngine engine;
};

// The last two fields are fixed at "- -" whatever the position: the castling case below is given
// KQkq and still expects them. The reply thus proves only placement and side to move; rights and
// en passant need the key comparison in MovesAgreeWithFen.
std::string fenLine(const char* placementAndSide) {
    return std::string("info string fen = ") + placementAndSide + " - -\n";
}

}  // namespace

TEST_F(PositionCommand, SetsTheGame) {
    // The cases cover what the parser tolerates: "moves" with nothing after it, upper-case moves,
    // a FEN that stops after the side to move, and counters that are not numbers ("x y"). The
    // special moves are there because they change more than two squares or the piece itself:
    // castling on both sides, d4e3 removing the pawn on e4, and b7b8n.
    struct Case {
        const char* line;
        const char* fen;
        int ply;
    } const cases[] = {
        {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0},
        {"position startpos moves", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0},
        {"position startpos moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", 1},
        {"position startpos moves E2E4 e7e5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b", 3},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2", "4k3/8/8/8/8/8/4K3/8 b", 1},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - moves e8d8 e1d1", "3k4/8/8/8/8/8/8/3K4 b", 2},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w moves e1e2", "4k3/8/8/8/8/8/4K3/8 b", 1},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b", 0},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 99 80 moves e8d8", "3k4/8/8/8/8/8/8/4K3 w", 1},
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - x y", "4k3/8/8/8/8/8/8/4K3 b", 0},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w", 2},
        {"position fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - moves e2e4 d4e3", "4k3/8/8/8/8/4p3/8/4K3 w", 2},
        {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - moves b7b8n", "1N2k3/8/8/8/8/8/8/4K3 b", 1},
        // No text after "fen" is the start position.
        {"position fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0},
        {"position fen moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runPosition(c.line), fenLine(c.fen)) << c.line;
        EXPECT_EQ(game().status, GameStatus::Set) << c.line;
        EXPECT_EQ(game().ply, c.ply) << c.line;
        // The first record ends the backward chain. The loop after it checks that each later
        // record points to its neighbour, and does nothing when ply is 0.
        EXPECT_EQ(game().history[0].prev, nullptr) << c.line;
        for (int i = 1; i <= game().ply; i++)
            EXPECT_EQ(game().history[i].prev, &game().history[i - 1]) << c.line;
    }
}

// Positions reached by moves carry the same keys and en-passant square as the same position
// read from FEN.
TEST_F(PositionCommand, MovesAgreeWithFen) {
    // The third case plays both knights out and back, so four plies later the keys must equal
    // those of the start position: they may not depend on the path taken.
    struct Case {
        const char* line;
        const char* fen;
    } const cases[] = {
        {"position startpos moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
        {"position startpos moves e2e4 a7a6 e4e5 d7d5",
         "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6"},
        {"position startpos moves g1f3 g8f6 f3g1 f6g8", StartFen},
    };
    for (const Case& c : cases) {
        runPosition(c.line);
        // Zeroed first, so that no field compared below can hold an indeterminate value. A return
        // of 0 from readFen means the FEN was accepted.
        Position expected{};
        ASSERT_EQ(readFen(expected, c.fen), 0) << c.fen;
        const Position& made = game().history[game().ply];
        EXPECT_EQ(made.key, expected.key) << c.line;
        EXPECT_EQ(made.pawnkey, expected.pawnkey) << c.line;
        EXPECT_EQ(made.ep, expected.ep) << c.line;
        // Only the lowest bit of the played position's ctm has to match; higher bits there are
        // ignored.
        EXPECT_EQ(made.ctm & 1, expected.ctm) << c.line;
        EXPECT_EQ(made.incheck, expected.incheck) << c.line;
    }
}

// Any part of the command that cannot be carried out refuses the whole of it: one line says why,
// and the game is gone (go has no position to search until the next valid command).
TEST_F(PositionCommand, RefusedCommandsAreRefusedWhole) {
    // Moves are numbered from 1 and the first bad one is named: in "e2e4 e2e4 d7d5" that is move
    // 2. An overlong word is cut to its first 12 characters, and a faulty FEN is reported before
    // its moves are looked at. At most two words may follow the en-passant field, so in "0 1 2"
    // the 2 is refused.
    struct Case {
        const char* line;
        const char* reply;
    } const cases[] = {
        {"position fen 8/8/8/8/8/8/8/8 w - -", "info string invalid fen: not one king per side\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K2P w - - moves e1e2",
         "info string invalid fen: pawn on the first or last rank\n"},
        {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - -", "info string invalid fen: side not to move in check\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 x - -",
         "info string invalid fen: side to move is neither w nor b\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3", "info string invalid fen: side to move is neither w nor b\n"},
        {"position foo", "info string position refused: neither startpos nor fen\n"},
        {"position", "info string position refused: neither startpos nor fen\n"},
        {"position moves e2e4", "info string position refused: neither startpos nor fen\n"},
        {"position startpos moves e2e4 e2e4 d7d5",
         "info string position refused: move 2, e2e4, is not a legal move there\n"},
        {"position startpos moves e2e5 e2e4",
         "info string position refused: move 1, e2e5, is not a legal move there\n"},
        {"position startpos moves e7e5",
         "info string position refused: move 1, e7e5, is not a legal move there\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - moves e1e2 e8e7 e2e3 xyz e7e6",
         "info string position refused: move 4, xyz, is not a legal move there\n"},
        {"position startpos moves abcdefghijklmnopqrstuvwxyz",
         "info string position refused: move 1, abcdefghijkl, is not a legal move there\n"},
        // Only "moves" may follow the position: a move without it is not dropped unseen.
        {"position startpos e2e4", "info string position refused: e2e4 where moves or the end should be\n"},
        {"position startpos e2e4 moves d2d4",
         "info string position refused: e2e4 where moves or the end should be\n"},
        {"position startpos 0 1", "info string position refused: 0 where moves or the end should be\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 e1e2",
         "info string position refused: e1e2 where moves or the end should be\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 2 moves e1e2",
         "info string position refused: 2 where moves or the end should be\n"},
        // A placement that is not eight ranks of eight squares of known letters.
        {"position fen 0/8/8/8/8/8/8/K6k w - -",
         "info string invalid fen: placement is not eight ranks of eight squares of known letters\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3/8 w - -",
         "info string invalid fen: placement is not eight ranks of eight squares of known letters\n"},
    };
    for (const Case& c : cases) {
        // Puts a valid game of two plies in place before each case. Without it, the Refused status
        // and ply 0 checked below could be left over from the case before.
        runPosition("position startpos moves e2e4 e7e5");
        ASSERT_EQ(game().status, GameStatus::Set);
        ::testing::internal::CaptureStderr();  // the diagnostics of the side to move and of "position"
        EXPECT_EQ(runPosition(c.line), c.reply) << c.line;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(game().status, GameStatus::Refused) << c.line;
        EXPECT_EQ(game().ply, 0) << c.line;
    }
}

// The half-move clock and the move number of the game's records run on from the FEN's values
// (clock 0 and move 1 when it has none), whatever the reply shows.
TEST_F(PositionCommand, CountersRunOnFromTheFen) {
    // In the third case the clock runs 41, 42 and then 0, because e2e4 is a pawn move, while the
    // move number goes from 10 to 11 after Black's move. The second case passes 100 half-moves,
    // which must not stop moves from being played.
    const struct Case {
        const char* line;
        int halfmoves, movenumber;
    } cases[] = {
        {"position fen 4k3/8/8/8/8/8/8/4K3 b - - 99 80 moves e8d8", 100, 81},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 99 80 moves e1d1 e8d8", 101, 81},
        {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 40 10 moves e1d1 e8d8 e2e4", 0, 11},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - - moves e1d1", 1, 1},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6", 2, 3},
        {"position fen", 0, 1},
    };
    for (const Case& c : cases) {
        runPosition(c.line);
        ASSERT_EQ(game().status, GameStatus::Set) << c.line;
        EXPECT_EQ(game().history[game().ply].halfmoves, c.halfmoves) << c.line;
        EXPECT_EQ(game().history[game().ply].movenumber, c.movenumber) << c.line;
    }
}

TEST_F(PositionCommand, TheHistoryHoldsTheLongestGame) {
    std::string line = "position startpos moves";
    const char* const round[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    // Knights going out and back give legal moves without end. With the 11898 moves named in the
    // refusal, the remainder by 4 is 2, so the line ends after g1f3 g8f6, the position expected
    // below. Another limit changes the message and perhaps this position.
    for (int ply = 0; ply < LongestGame; ply++) line += round[ply % 4];
    EXPECT_EQ(runPosition(line), fenLine("rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w"));
    EXPECT_EQ(game().ply, LongestGame);
    EXPECT_EQ(game().history[game().ply].prev, &game().history[game().ply - 1]);
    // The added move is f3g1, legal in that position, so only the length can be the reason for the
    // refusal.
    EXPECT_EQ(runPosition(line + round[LongestGame % 4]),
              "info string position refused: more than 11898 moves\n");
    EXPECT_EQ(game().status, GameStatus::Refused);
}

TEST_F(PositionCommand, LogsWhyItRefused) {
    // LogFile is shared by the whole program, so it is kept here and put back before the final
    // check, leaving later tests with a stream that is still open.
    FILE* saved = LogFile;
    LogFile = std::tmpfile();
    ASSERT_NE(LogFile, nullptr);
    runPosition("position startpos moves e2e4 e7e6 e4e6 d2d4");
    // A stream that was just written must be repositioned before it is read, and the text starts
    // at the beginning.
    std::rewind(LogFile);
    char text[200] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, LogFile);
    std::fclose(LogFile);
    LogFile = saved;
    // The log has the reason without the "info string " prefix of the reply. Comparing the whole
    // text also shows that nothing else was logged, neither for the two good moves nor for d2d4
    // after the bad one.
    EXPECT_EQ(std::string(text, n), "position refused: move 3, e4e6, is not a legal move there\n");
}
