#include <gtest/gtest.h>

#include "gen_fixtures.h"
#include "movegen/generate.h"

using namespace genfix;

namespace {

// Legal move paths counted over genAllMoves: the published figures prove the generator as a whole.
uint64_t countPaths(const Position& pos, int depth) {
    if (depth == 0) return 1;
    Move list[MaxMoves];
    int count = genAllMoves(pos, list);
    uint64_t total = 0;
    for (int i = 0; i < count; i++)
        if (isLegal(pos, list[i])) total += countPaths(childOf(pos, list[i]), depth - 1);
    return total;
}

TEST(GenAllMoves, PublishedPathCounts) {
    struct Case {
        const char* fen;
        int depth;
        uint64_t paths;
    } cases[] = {
        {StartFen, 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
        {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    };
    for (const Case& c : cases) EXPECT_EQ(countPaths(fenPosition(c.fen), c.depth), c.paths) << c.fen;
}

TEST(GenAllMoves, ListsInTheFixedOrder) {
    struct Case {
        const char* fen;
        const char* moves;
    } cases[] = {
        // Single steps, knights, then the double steps last.
        {StartFen,
         "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 b1a3 b1c3 g1f3 g1h3 "
         "a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4"},
        // Step promotions first, the capturing ones among the pawn captures, then the king.
        {"3r4/4P3/8/8/8/8/8/4K2k w - -",
         "e7e8q e7e8n e7e8r e7e8b e7d8q e7d8n e7d8r e7d8b e1d1 e1f1 e1d2 e1e2 e1f2"},
        // Black: captures towards the a-file (-9) before the h-file (-7); promotions on rank 1.
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - -",
         "b2b1q b2b1n b2b1r b2b1b b2a1q b2a1n b2a1r b2a1b b2c1q b2c1n b2c1r b2c1b "
         "e8d7 e8e7 e8f7 e8d8 e8f8"},
        // Castling comes right after the step promotions; sliders go line by line: Diagonal,
        // AntiDiagonal, File, Rank, each ascending, a capture being an ordinary move.
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -",
         "e1g1 e1c1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 "
         "h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1f1 h1g1 e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"k7/8/8/8/3Q4/8/1p6/4K3 w - -",
         "d4b2 d4c3 d4e5 d4f6 d4g7 d4h8 d4g1 d4f2 d4e3 d4c5 d4b6 d4a7 "
         "d4d1 d4d2 d4d3 d4d5 d4d6 d4d7 d4d8 d4a4 d4b4 d4c4 d4e4 d4f4 d4g4 d4h4 "
         "e1d1 e1f1 e1d2 e1e2 e1f2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movesText(generate(genAllMoves, fenPosition(c.fen))), c.moves) << c.fen;
}

TEST(GenPawnCaptures, EnPassantComesInCaptureDirectionOrder) {
    struct Case {
        const char* fen;
        int colour;
        const char* moves;
    } cases[] = {
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6", White, "e5d6 c5d6"},
        {"4k3/8/8/8/2pPp3/8/8/4K3 b - d3", Black, "e4d3 c4d3"},
    };
    for (const Case& c : cases) {
        std::vector<Move> moves = generate(genPawnCaptures, fenPosition(c.fen), c.colour);
        EXPECT_EQ(movesText(moves), c.moves) << c.fen;
        for (Move m : moves) EXPECT_EQ(moveKind(m), EnPassant) << moveString(m);
    }
}

TEST(GenCastling, RefusesCheckAndAttackedPathOnly) {
    struct Case {
        const char* fen;
        int colour;
        const char* moves;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", White, "e1g1 e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", Black, "e8g8 e8c8"},
        {"4k3/4r3/8/8/8/8/8/R3K2R w KQ -", White, ""},           // in check
        {"4k3/5r2/8/8/8/8/8/R3K2R w KQ -", White, "e1c1"},       // f1 attacked
        {"4k3/6r1/8/8/8/8/8/R3K2R w KQ -", White, "e1c1"},       // g1 attacked
        {"4k3/3r4/8/8/8/8/8/R3K2R w KQ -", White, "e1g1"},       // d1 attacked
        {"4k3/2r5/8/8/8/8/8/R3K2R w KQ -", White, "e1g1"},       // c1 attacked
        {"4k3/1r6/8/8/8/8/8/R3K2R w KQ -", White, "e1g1 e1c1"},  // only b1 attacked
        {"4k3/r6r/8/8/8/8/8/R3K2R w KQ -", White, "e1g1 e1c1"},  // rooks attacked
        {"r3k2r/1R6/8/8/8/8/8/4K3 b kq -", Black, "e8g8 e8c8"},  // only b8 attacked
        {"r3k2r/5R2/8/8/8/8/8/4K3 b kq -", Black, "e8c8"},       // f8 attacked
        {"4k3/8/8/8/8/8/5n2/R3K2R w KQ -", White, "e1g1"},       // knight on f2 hits d1, h1
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ -", White, ""},           // both paths blocked
        {"4k3/8/8/8/8/8/8/R2QK2R w KQ -", White, "e1g1"},
        {"4k3/8/8/8/8/8/8/R3K2R w K -", White, "e1g1"},
        {"4k3/8/8/8/8/8/8/R3K2R w - -", White, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movesText(generate(genCastling, fenPosition(c.fen), c.colour)), c.moves) << c.fen;
}

TEST(GenCastling, LostForGoodOnceRookOrKingHasMoved) {
    struct Case {
        const char* away;
        const char* back;
        const char* moves;
    } cases[] = {
        {"h1h2", "h2h1", "e1c1"},
        {"a1a2", "a2a1", "e1g1"},
        {"e1e2", "e2e1", ""},
    };
    for (const Case& c : cases) {
        Position p0 = fenPosition("4k3/8/8/8/8/8/8/R3K2R w KQ -");
        Position p1 = childOf(p0, moveOf(c.away));
        Position p2 = childOf(p1, moveOf("e8d8"));
        Position p3 = childOf(p2, moveOf(c.back));
        Position p4 = childOf(p3, moveOf("d8e8"));
        EXPECT_EQ(p4.pieces[White][0], p0.pieces[White][0]);
        EXPECT_EQ(movesText(generate(genCastling, p4, White)), c.moves) << c.away;
    }
}

TEST(GenAllMoves, LongestListFitsTheBuffer) {
    // 218 legal moves, the most known for a legal position.
    Position pos = fenPosition("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    std::vector<Move> moves = generate(genAllMoves, pos);
    EXPECT_EQ(legalOnly(pos, moves).size(), 218u);
    EXPECT_LE(moves.size(), size_t(MaxMoves));
}

// Over whole trees (Chess960 ones among them): every family's quiet generator is its full
// generator restricted to empty destinations, in the same order; a mirrored position gives the
// mirrored moves; no list comes near the buffer size.
TEST(Generators, AgreeWithEachOtherOverTrees) {
    struct Pair {
        SideGenerator full, quiet;
    } pairs[] = {
        {genKnightMoves, genKnightQuiets}, {genBishopMoves, genBishopQuiets}, {genRookMoves, genRookQuiets},
        {genQueenMoves, genQueenQuiets},   {genKingMoves, genKingQuiets},
    };
    for (const PerftCase& tree : perftTrees()) {
        int nodes = 0;
        walkTree(rootOf(tree), tree.walkDepth - 1, [&](const Position& pos, int) {
            nodes++;
            Bitboard occ = occupancy(pos);
            for (int colour = White; colour <= Black; colour++) {
                for (const Pair& p : pairs) {
                    std::vector<Move> expected;
                    for (Move m : generate(p.full, pos, colour))
                        if (!(occ & bit(moveTo(m)))) expected.push_back(m);
                    ASSERT_EQ(movesText(generate(p.quiet, pos, colour)), movesText(expected))
                        << tree.name << " colour " << colour;
                }
            }
            std::vector<Move> all = generate(genAllMoves, pos);
            ASSERT_LT(all.size(), size_t(MaxMoves));
            Position mirror = mirrored(pos);
            ASSERT_EQ(setText(generate(genAllMoves, mirror)), setText(mirrorMoves(all))) << tree.name;
        });
        EXPECT_GT(nodes, 100) << tree.name;
    }
}

// Pawn pushes, double pushes and push promotions: every step is empty-square only and every pawn
// move lands where a pawn of that colour can go.
TEST(Generators, PawnStepsOnlyOntoEmptySquares) {
    for (const PerftCase& tree : classicPerftCases()) {
        walkTree(fenPosition(tree.fen), tree.walkDepth - 1, [&](const Position& pos, int) {
            Bitboard occ = occupancy(pos);
            for (int colour = White; colour <= Black; colour++) {
                int step = colour == White ? 8 : -8;
                for (Move m : generate(genPawnPushes, pos, colour)) {
                    ASSERT_EQ(moveTo(m) - moveFrom(m), step);
                    ASSERT_EQ(occ & bit(moveTo(m)), 0u);
                    ASSERT_EQ(moveKind(m), Ordinary);
                }
                for (Move m : generate(genDoublePushes, pos, colour)) {
                    ASSERT_EQ(moveTo(m) - moveFrom(m), 2 * step);
                    ASSERT_EQ(occ & (bit(moveTo(m)) | bit(moveFrom(m) + step)), 0u);
                    ASSERT_EQ(moveKind(m), DoublePush);
                }
                for (Move m : generate(genPushPromotions, pos, colour)) {
                    ASSERT_EQ(moveTo(m) - moveFrom(m), step);
                    ASSERT_TRUE(isPromotion(m));
                }
            }
        });
    }
}

}  // namespace
