#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/check.h"
#include "board/invariants.h"
#include "movegen/makemove.h"
#include "movegen/perft.h"
#include "support/positions.h"

namespace {

// Depths that keep the suite quick; deeper counts belong to the perft benchmark.
int quickDepth(const PerftCase& c) {
    const std::string name = c.name;
    if (name == "start" || name == "endgame") return 5;
    return 4;
}

}  // namespace

TEST(Perft, ClassicPositionsMatchPublishedCounts) {
    for (const PerftCase& c : classicPerftCases()) {
        const Position root = fenPosition(c.fen);
        for (int depth = 1; depth <= quickDepth(c); depth++)
            EXPECT_EQ(perft(root, depth), c.counts[depth - 1]) << c.name << " depth " << depth;
    }
}

// Small positions built to trap a counter of the last ply, with their published counts: an
// en-passant capture that would uncover a rook or bishop, one that gives check, castling that
// gives check or is barred by an attacked square, promotions out of and into check, discovered
// checks, stalemates and mates.
TEST(Perft, PositionsThatTrapALastPlyCounter) {
    const struct {
        const char* what;
        const char* fen;
        int depth;
        uint64_t count;
    } cases[] = {
        {"en passant along a rank exposes the king", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
        {"en passant along a diagonal exposes the king", "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
        {"en passant gives check", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
        {"short castling gives check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
        {"long castling gives check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
        {"castling rights", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
        {"castling barred by attacks", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
        {"promotion out of check", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
        {"discovered check", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
        {"promotion gives check", "4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
        {"under-promotion gives check", "8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
        {"self stalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
        {"stalemate and mate by promotion", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
        {"stalemate and mate by pieces", "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
    };
    for (const auto& c : cases) EXPECT_EQ(perft(fenPosition(c.fen), c.depth), c.count) << c.what;
}

// The last ply's count without making moves against making every pseudo-legal move and testing
// the king, at every node of the classic and Chess960 trees, the colour mirror included.
TEST(Perft, LastPlyCountEqualsMakeAndTest) {
    std::vector<PerftCase> roots = {
        {"", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", {}, 5},
        {"", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", {}, 5},
        {"", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", {}, 5},
        {"", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", {}, 2},
    };
    for (const PerftCase& c : perftTrees()) roots.push_back({"", c.fen, {}, 3, c.chess960});
    for (const PerftCase& root : roots) {
        const std::string fen = root.fen;
        const int depth = root.walkDepth;
        uint64_t nodes = 0;
        for (const Position& start : {rootOf(root), mirrored(rootOf(root))}) {
            walkTree(start, depth, [&](const Position& pos, int) {
                Move list[MaxMoves];
                nodes++;
                ASSERT_EQ(countLegalMoves(pos), genLegalMoves(pos, list))
                    << fen << " at " << moveString(pos.last);
            });
        }
        EXPECT_GT(nodes, 100u) << fen;
    }
}

// The divide lines: one per legal move in generation order with the count below it, an empty
// line, the total; the counts add up to it.
TEST(Perft, DivideListsEveryLegalMoveThenTheTotal) {
    static std::vector<std::string> lines;
    lines.clear();
    const Position root = fenPosition(classicPerftCases()[1].fen);  // kiwipete: castling, en passant
    EXPECT_EQ(perftDivide(root, 3, [](const char* line) { lines.push_back(line); }), 97862u);
    Move list[MaxMoves];
    const int count = genLegalMoves(root, list);
    ASSERT_EQ(lines.size(), size_t(count) + 2);
    uint64_t sum = 0;
    for (int i = 0; i < count; i++) {
        Position child;
        makeMove(root, child, list[i]);
        EXPECT_EQ(lines[size_t(i)], moveString(list[i]) + ": " + std::to_string(perft(child, 2)));
        sum += std::stoull(lines[size_t(i)].substr(lines[size_t(i)].find(' ') + 1));
    }
    EXPECT_EQ(sum, 97862u);
    EXPECT_EQ(lines[size_t(count)], "");
    EXPECT_EQ(lines.back(), "Nodes searched: 97862");

    lines.clear();
    EXPECT_EQ(
        perftDivide(fenPosition("K1k5/8/P7/8/8/8/8/8 w - - 0 1"), 1, [](const char* l) { lines.push_back(l); }),
        2u);
    EXPECT_EQ(lines, (std::vector<std::string>{"a6a7: 1", "a8a7: 1", "", "Nodes searched: 2"}));
}

// After every move of every tree (Chess960 ones among them), the incremental keys, sums and check
// flags must equal their from-scratch values.
TEST(MakeMove, IncrementalStateMatchesFromScratchOverPerftTrees) {
    for (const PerftCase& c : perftTrees()) {
        const Position root = rootOf(c);
        uint64_t visited = 0;
        walkTree(root, 3, [&](const Position& pos, int) {
            visited++;
            ASSERT_EQ(positionFault(pos), nullptr) << c.name;
            for (int colour = White; colour <= Black; colour++)
                ASSERT_EQ(inCheck(pos, colour), kingAttacked(pos, colour)) << c.name;
        });
        EXPECT_GT(visited, c.counts[1]) << c.name;
    }
}
