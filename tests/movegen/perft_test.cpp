#include <gtest/gtest.h>

#include "board/zobrist.h"
#include "movegen/perft.h"
#include "support/test_positions.h"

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

// After every move of every tree, the incremental keys, sums and check flags must equal their
// from-scratch values.
TEST(MakeMove, IncrementalStateMatchesFromScratchOverPerftTrees) {
    for (const PerftCase& c : classicPerftCases()) {
        const Position root = fenPosition(c.fen);
        uint64_t visited = 0;
        walkTree(root, 3, [&](const Position& pos) {
            visited++;
            Position scratch = pos;
            computePsqPhase(scratch);
            ASSERT_EQ(pos.key, computeKey(pos)) << c.name;
            ASSERT_EQ(pos.pawnkey, computePawnKey(pos)) << c.name;
            ASSERT_EQ(pos.psq, scratch.psq) << c.name;
            ASSERT_EQ(pos.phase, scratch.phase) << c.name;
            Bitboard all = 0;
            for (int colour = White; colour <= Black; colour++) {
                Bitboard union_ = 0;
                for (int k = Pawn; k <= King; k++) {
                    ASSERT_EQ(all & pos.pieces[colour][k], 0u) << c.name;
                    all |= pos.pieces[colour][k];
                    union_ |= pos.pieces[colour][k];
                }
                ASSERT_EQ(union_, pos.pieces[colour][0]) << c.name;
                ASSERT_EQ(inCheck(pos, colour), kingAttacked(pos, colour)) << c.name;
            }
        });
        EXPECT_GT(visited, c.counts[1]) << c.name;
    }
}
