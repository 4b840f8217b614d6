#include <gtest/gtest.h>

#include "board/check.h"
#include "board/invariants.h"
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

// After every move of every tree, the incremental keys, sums and check flags must equal their
// from-scratch values.
TEST(MakeMove, IncrementalStateMatchesFromScratchOverPerftTrees) {
    for (const PerftCase& c : classicPerftCases()) {
        const Position root = fenPosition(c.fen);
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
