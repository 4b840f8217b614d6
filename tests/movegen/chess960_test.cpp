// Chess960 move generation against stockfish's counts under UCI_Chess960 (tests/data, written by
// tests/data/chess960_counts.py): every start position at depth 4, and middlegame positions whose
// castling has king and rook stay put, swap places or cross each other's squares, move for move
// in the divide. Standard positions read as Chess960 keep their published counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "movegen/perft.h"
#include "support/positions.h"
#include "support/sanitizers.h"

namespace {

struct StartCase {
    int number;
    std::string fen;
    uint64_t perft4;
};

std::vector<StartCase> startCases() {
    std::vector<StartCase> cases;
    std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/tests/data/chess960_perft.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        StartCase c;
        std::string number, count;
        std::getline(fields, number, ';');
        std::getline(fields, c.fen, ';');
        std::getline(fields, count);
        c.number = std::stoi(number);
        c.perft4 = std::stoull(count);
        cases.push_back(c);
    }
    return cases;
}

Position chess960Position(const std::string& fen) {
    Position pos{};
    const int error = readFen(pos, fen.c_str(), true);
    EXPECT_EQ(error, 0) << fen << ": " << fenErrorText(error);
    return pos;
}

// The FEN with its castling field replaced.
std::string withCastling(const std::string& fen, const std::string& castling) {
    std::istringstream words(fen);
    std::string placement, side, rights, rest;
    words >> placement >> side >> rights;
    std::getline(words, rest);
    return placement + " " + side + " " + castling + rest;
}

}  // namespace

// The whole table (about 0.3 s in a Release build, 1 s under the address sanitizer); under the
// thread sanitizer, which runs perft many times slower, every eighth position.
TEST(Chess960Perft, EveryStartPositionMatchesStockfish) {
    const std::vector<StartCase> cases = startCases();
    ASSERT_EQ(cases.size(), 960u);
    const int step = ThreadSanitized ? 8 : 1;
    for (size_t i = 0; i < cases.size(); i += size_t(step)) {
        const StartCase& c = cases[i];
        SCOPED_TRACE(std::to_string(c.number) + " " + c.fen);
        ASSERT_EQ(c.number, int(i));
        const Position pos = chess960Position(c.fen);
        EXPECT_EQ(perft(pos, 4), c.perft4);

        // The two rooks are the outermost ones, so X-FEN's KQkq names them too, and the full FEN
        // writes them so; either text reads back to the same record.
        const Position xfen = chess960Position(withCastling(c.fen, "KQkq"));
        EXPECT_EQ(xfen.rights, pos.rights);
        EXPECT_EQ(xfen.key, pos.key);
        char written[FullFenBufferSize];
        writeFullFen(pos, written);
        EXPECT_EQ(std::string(written), withCastling(c.fen, "KQkq"));
    }
}

TEST(Chess960Perft, MiddlegameDividesMatchStockfishMoveForMove) {
    static std::vector<std::string> lines;
    for (const DivideCase& c : chess960DivideCases()) {
        SCOPED_TRACE(c.why + ": " + c.fen);
        const Position pos = chess960Position(c.fen);
        lines.clear();
        const uint64_t total = perftDivide(pos, 4, [](const char* line) { lines.push_back(line); });
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(total, c.counts.back());
        std::vector<std::string> ours(lines.begin(), lines.end() - 2), theirs = c.divide;
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
        for (int depth = 1; depth < 4; depth++) EXPECT_EQ(perft(pos, depth), c.counts[size_t(depth - 1)]);
    }
}

// The Chess960 rules with the standard placement are the standard rules: the classic positions
// read as Chess960 keep their published counts, castling and all.
TEST(Chess960Perft, StandardPositionsReadAsChess960KeepTheirCounts) {
    for (const PerftCase& c : classicPerftCases()) {
        PerftCase as960 = c;
        as960.chess960 = true;
        const Position root = rootOf(as960);
        for (int depth = 1; depth <= 4; depth++)
            EXPECT_EQ(perft(root, depth), c.counts[size_t(depth - 1)]) << c.name << " depth " << depth;
    }
}
