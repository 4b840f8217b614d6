/*
 * Supplies tests with positions read from FEN, reference perft counts and move lists as text. A
 * refused FEN is recorded as a test failure but does not stop the test, so the caller still
 * receives a position.
 */
#include "test_positions.h"

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/move.h"
#include "movegen/makemove.h"

Position fenPosition(const char* fen) {
    Position pos = {};
    const int error = readFen(pos, fen);
    EXPECT_EQ(error, 0) << "refused FEN " << fen << ": " << fenErrorText(error);
    // Fills in the piece-square and phase values from the board, so it has to follow readFen.
    computePsqPhase(pos);
    return pos;
}

const std::vector<PerftCase>& classicPerftCases() {
    // Built once, on the first call. The count for depth d is at index d - 1: 8902 for the start
    // position is index 2, depth 3.
    static const std::vector<PerftCase> cases = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {20, 400, 8902, 197281, 4865609, 119060324}},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
         {48, 2039, 97862, 4085603, 193690690}},
        {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624, 11030083}},
        {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
         {6, 264, 9467, 422333, 15833292}},
        {"talkchess", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
         {44, 1486, 62379, 2103487, 89941194}},
        {"steven", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
         {46, 2079, 89890, 3894594, 164075551}},
    };
    return cases;
}

std::string movesText(const Move* list, int count) {
    std::string out;
    for (int i = 0; i < count; i++) {
        char text[6];
        moveText(list[i], text);
        // The blank goes before every move but the first, so none trails and an empty list gives
        // an empty string.
        if (i) out += ' ';
        out += text;
    }
    return out;
}
