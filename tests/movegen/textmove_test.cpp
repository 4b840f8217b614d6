#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "board/move.h"
#include "movegen/textmove.h"
#include "support/positions.h"

TEST(TextMove, PlaysWordsOfGeneratedMoves) {
    const Position start = fenPosition(StartFen);
    Position child;
    ASSERT_TRUE(playTextMove(start, child, "E2E4"));
    EXPECT_EQ(child.ctm & 1, 1);
    EXPECT_EQ(child.incheck, 0);
    EXPECT_EQ(child.last, Move(makeMoveWord(E2, E4, DoublePush)));
    EXPECT_EQ(child.prev, &start);

    const Position promo = fenPosition("7k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    // A pawn reaching the last rank needs its piece letter, so the bare word is refused while
    // "e7e8q" and "e7e8n" each play.
    EXPECT_FALSE(playTextMove(promo, child, "e7e8"));
    ASSERT_TRUE(playTextMove(promo, child, "e7e8q"));
    EXPECT_EQ(child.pieces[White][Queen], bit(E8));
    EXPECT_EQ(child.incheck, 1);
    ASSERT_TRUE(playTextMove(promo, child, "e7e8n"));
    EXPECT_EQ(child.pieces[White][Knight], bit(E8));

    const Position castle = fenPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    ASSERT_TRUE(playTextMove(castle, child, "e1g1"));
    EXPECT_EQ(child.pieces[White][Rook], bit(F1));
}

TEST(TextMove, RefusesWordsThatNameNoLegalMove) {
    const Position start = fenPosition(StartFen);
    Position child = {};
    const char* words[] = {"e2e5", "", "e2", "e2e4q", "xyz", "e7e5", "e2e4e2e4", "a1a1"};
    for (const char* w : words) EXPECT_FALSE(playTextMove(start, child, w)) << w;

    // A pinned piece may not leave the king's line.
    const Position pinned = fenPosition("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    // The knight on e2 shields e1 from the rook on e8; the king itself may still step off the
    // file.
    EXPECT_FALSE(playTextMove(pinned, child, "e2c3"));
    EXPECT_TRUE(playTextMove(pinned, child, "e1d1"));
}

// Castling text follows the game: the king's two-square step in standard chess, king takes own
// rook in Chess960, the same placement either way; each game refuses the other's word.
TEST(TextMove, CastlingIsWrittenAsItsGameHasIt) {
    const char* const fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    Position standard{}, chess960{};
    ASSERT_EQ(readFen(standard, fen), 0);
    ASSERT_EQ(readFen(chess960, fen, true), 0);
    Position a, b;
    for (const auto& [step, takes] : {std::pair{"e1g1", "e1h1"}, std::pair{"e1c1", "e1a1"}}) {
        ASSERT_TRUE(playTextMove(standard, a, step)) << step;
        ASSERT_TRUE(playTextMove(chess960, b, takes)) << takes;
        EXPECT_EQ(std::memcmp(a.pieces, b.pieces, sizeof a.pieces), 0) << takes;
        EXPECT_FALSE(playTextMove(standard, a, takes)) << takes;
        EXPECT_FALSE(playTextMove(chess960, b, step)) << step;
    }
    // Where the king already stands on g1 the word is still king takes rook, never a null step.
    Position kingOnG1{};
    ASSERT_EQ(readFen(kingOnG1, "6kr/8/8/8/8/8/8/6KR w Hh - 0 1", true), 0);
    EXPECT_FALSE(playTextMove(kingOnG1, a, "g1g1"));
    ASSERT_TRUE(playTextMove(kingOnG1, a, "g1h1"));
    EXPECT_EQ(a.pieces[White][Rook], bit(F1));
    EXPECT_EQ(moveString(a.last), "g1h1");
}
