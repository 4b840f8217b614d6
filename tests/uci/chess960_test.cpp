// UCI_Chess960 through the real engine: off, every castling word and FEN is read as before; on,
// castling is king takes own rook in what the GUI sends (position, searchmoves) and in what the
// engine writes (perft's divide, the principal variation, bestmove), and the FEN "d" prints reads
// back to the same position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

const char* const Chess960Fen = "rk5r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/RK5R w AHah - 0 1";

// Sends the lines and then "isready": the lines the engine wrote before its "readyok".
std::vector<std::string> exchange(EngineProcess& engine, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_TRUE(engine.sendLine(line)) << line;
    EXPECT_TRUE(engine.sendLine("isready"));
    std::vector<std::string> replies;
    EXPECT_TRUE(engine.waitForLine("readyok", nullptr, 20000, &replies));
    return replies;
}

std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

}  // namespace

TEST(Chess960Uci, OffTheStandardReadingStands) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    const struct {
        std::string line, reply;
    } cases[] = {
        {std::string("position fen ") + Chess960Fen + " moves b1a1",
         "info string position refused: move 1, b1a1, is not a legal move there"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1",
         "info string position refused: move 1, e1h1, is not a legal move there"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
         "info string fen = 2kr3r/8/8/8/8/8/8/R4RK1 w - -"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves e1g1",
         "info string position refused: move 1, e1g1, is not a legal move there"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchange(engine, {c.line}), std::vector<std::string>{c.reply}) << c.line;
}

TEST(Chess960Uci, CastlingIsKingTakesRookBothWays) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    EXPECT_EQ(exchange(engine, {"setoption name UCI_Chess960 value true"}),
              std::vector<std::string>{"info string UCI_Chess960 set to true"});

    // Read: both sides castle, long and short, from the GUI's move list.
    EXPECT_EQ(exchange(engine, {std::string("position fen ") + Chess960Fen + " moves b1a1 b8h8"}),
              std::vector<std::string>{
                  "info string fen = r4rk1/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/2KR3R w - -"});
    EXPECT_EQ(exchange(engine, {"position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1h1 e8h8"}),
              std::vector<std::string>{
                  "info string fen = rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - -"});
    EXPECT_EQ(
        exchange(engine, {"position startpos moves e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1"}),
        std::vector<std::string>{"info string position refused: move 7, e1g1, is not a legal move there"});

    // Written: the divide and a search held to the castling move.
    exchange(engine, {std::string("position fen ") + Chess960Fen});
    const std::vector<std::string> divide = exchange(engine, {"go perft 1"});
    EXPECT_NE(lineStarting(divide, "b1a1: 1"), "");
    EXPECT_NE(lineStarting(divide, "b1h1: 1"), "");
    ASSERT_TRUE(engine.sendLine("go depth 4 searchmoves b1h1"));
    std::vector<std::string> search;
    std::string best;
    ASSERT_TRUE(engine.waitForLine("bestmove", &best, 20000, &search));
    EXPECT_EQ(best.rfind("bestmove b1h1", 0), 0u) << best;
    const std::string pv = lineStarting(search, "info depth 4 time");
    EXPECT_NE(pv.find(" pv b1h1"), std::string::npos) << pv;

    // The full FEN of "d" (X-FEN: an inner rook by its file) reads back to the same key.
    exchange(engine, {"position fen rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w BHb - 0 1"});
    const std::vector<std::string> shown = exchange(engine, {"d"});
    const std::string fen = lineStarting(shown, "Fen: "), key = lineStarting(shown, "Key: ");
    EXPECT_EQ(fen, "Fen: rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w KBb - 0 1");
    EXPECT_NE(lineStarting(shown, "-----[").find("rights: KBb]"), std::string::npos);
    exchange(engine, {"position fen " + fen.substr(5)});
    EXPECT_EQ(lineStarting(exchange(engine, {"d"}), "Key: "), key);
}
