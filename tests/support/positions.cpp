/*
 * Builds positions from FEN, writes moves as text, mirrors positions and hands out the perft
 * trees. A refused FEN is recorded as a non-fatal failure, so the caller still gets a Position and
 * the test runs on. The case lists are local statics built on first call and returned by
 * reference; the last list draws on the other two.
 */
#include "support/positions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/phase.h"
#include "board/zobrist.h"

Position fenPosition(const char* fen) {
    Position pos{};
    const int error = readFen(pos, fen);
    EXPECT_EQ(error, 0) << "refused FEN " << fen << ": " << fenErrorText(error);
    return pos;
}

std::string moveString(Move move) {
    char text[6];
    moveText(move, text);
    return text;
}

std::string movesText(const Move* list, int count) {
    std::string out;
    for (int i = 0; i < count; i++) {
        if (i) out += ' ';
        out += moveString(list[i]);
    }
    return out;
}

Move mirrorMove(Move move) {
    // Zero stands for no move and has to stay zero, so its squares are not flipped.
    return move ? makeMoveWord(mirrorSquare(moveFrom(move)), mirrorSquare(moveTo(move)), moveKind(move)) : 0;
}

std::vector<Move> mirrorMoves(const std::vector<Move>& moves) {
    std::vector<Move> out;
    for (Move m : moves) out.push_back(mirrorMove(m));
    return out;
}

Position mirrored(const Position& pos) {
    Position m = pos;
    // A byte swap reverses the ranks and keeps the files, so bit sq moves to sq ^ 56: e2, 12,
    // becomes e7, 52. The index c ^ 1 hands each set to the other colour.
    for (int c = White; c <= Black; c++)
        for (int k = Occupied; k <= King; k++) m.pieces[c ^ 1][k] = __builtin_bswap64(pos.pieces[c][k]);
    m.ctm = pos.ctm + 1;
    m.rights = __builtin_bswap64(pos.rights);
    m.ep = __builtin_bswap64(pos.ep);
    m.last = mirrorMove(pos.last);
    m.prev = nullptr;
    // The keys and phase are computed from m itself, so the fields above must be mirrored first.
    m.key = computeKey(m);
    m.pawnkey = computePawnKey(m);
    m.phase = phaseOf(m);
    return m;
}

const std::vector<PerftCase>& classicPerftCases() {
    static const std::vector<PerftCase> cases = {
        {"start", StartFen, {20, 400, 8902, 197281, 4865609, 119060324}, 3},
        {"kiwipete",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
         {48, 2039, 97862, 4085603, 193690690},
         3},
        {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624, 11030083}, 4},
        {"promotions",
         "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
         {6, 264, 9467, 422333, 15833292},
         3},
        {"talkchess",
         "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
         {44, 1486, 62379, 2103487, 89941194},
         3},
        {"steven",
         "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
         {46, 2079, 89890, 3894594, 164075551},
         3},
    };
    return cases;
}

Position rootOf(const PerftCase& c) {
    Position pos{};
    const int error = readFen(pos, c.fen, c.chess960);
    EXPECT_EQ(error, 0) << "refused FEN " << c.fen << ": " << fenErrorText(error);
    return pos;
}

const std::vector<DivideCase>& chess960DivideCases() {
    static const std::vector<DivideCase> cases = [] {
        std::vector<DivideCase> read;
        std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/tests/data/chess960_divide.txt");
        std::string line, why;
        // A "# " line sets why for the fen lines after it, until the next such line. A fen line
        // opens a case, and the counts and divide lines that follow go to the case opened last.
        while (std::getline(in, line)) {
            if (line.rfind("# ", 0) == 0) {
                why = line.substr(2);
            } else if (line.rfind("fen ", 0) == 0) {
                read.push_back({line.substr(4), why, {}, {}});
            } else if (line.rfind("counts ", 0) == 0) {
                std::istringstream counts(line.substr(7));
                for (uint64_t n; counts >> n;) read.back().counts.push_back(n);
            } else if (!line.empty() && !read.empty()) {
                read.back().divide.push_back(line);
            }
        }
        // This runs on the first call only, so an unread file fails just the test that makes that
        // call.
        EXPECT_GE(read.size(), 20u) << "tests/data/chess960_divide.txt unread";
        return read;
    }();
    return cases;
}

const std::vector<PerftCase>& perftTrees() {
    static const std::vector<PerftCase> trees = [] {
        std::vector<PerftCase> all = classicPerftCases();
        static const char* const Names[] = {"chess960 swap",       "chess960 king b1", "chess960 rook stays",
                                            "chess960 king stays", "chess960 shield",  "chess960 black"};
        const std::vector<DivideCase>& cases = chess960DivideCases();
        const size_t picked[] = {0, 1, 2, 3, 4, 10};
        // The check against cases.size() ends the loop early when the file gave too few cases. The
        // fen pointers stay valid because the list they point into is static and const.
        for (size_t i = 0; i < std::size(picked) && picked[i] < cases.size(); i++)
            all.push_back({Names[i], cases[picked[i]].fen.c_str(), cases[picked[i]].counts, 3, true});
        return all;
    }();
    return trees;
}
