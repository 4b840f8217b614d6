#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/invariants.h"
#include "board/move.h"
#include "board/zobrist.h"
#include "movegen/makemove.h"
#include "movegen/textmove.h"
#include "support/positions.h"

namespace {

Position play(const Position& parent, Move move) {
    Position child;
    makeMove(parent, child, move);
    return child;
}

void expectConsistent(const Position& pos) { EXPECT_EQ(inconsistency(pos), nullptr); }

}  // namespace

TEST(MakeMove, DoublePushSetsEnPassantOnlyBesideAnEnemyPawn) {
    const Position start = fenPosition(StartFen);
    const Position e4 = play(start, makeMoveWord(E2, E4, DoublePush));
    EXPECT_EQ(e4.ep, 0u);
    EXPECT_EQ(e4.ctm, 1);
    EXPECT_EQ(e4.moved, Pawn);
    expectConsistent(e4);

    const Position pos = fenPosition("4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1");
    const Position a4 = play(pos, makeMoveWord(A2, A4, DoublePush));
    EXPECT_EQ(a4.ep, bit(A3));
    EXPECT_EQ(a4.key, computeKey(a4));
    expectConsistent(a4);
}

TEST(MakeMove, CastlingMovesTheRook) {
    const Position pos = fenPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const Position shortCastle = play(pos, WhiteShortCastle);
    EXPECT_EQ(shortCastle.pieces[White][Rook], bit(A1) | bit(F1));
    EXPECT_EQ(shortCastle.pieces[White][King], bit(G1));
    const Bitboard home = bit(E1) | bit(F1) | bit(G1) | bit(H1);
    EXPECT_EQ(shortCastle.rights & home, home);
    expectConsistent(shortCastle);

    const Position longCastle = play(pos, WhiteLongCastle);
    EXPECT_EQ(longCastle.pieces[White][Rook], bit(D1) | bit(H1));
    EXPECT_EQ(longCastle.pieces[White][King], bit(C1));
    expectConsistent(longCastle);

    const Position black = fenPosition("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_EQ(play(black, BlackShortCastle).pieces[Black][Rook], bit(A8) | bit(F8));
    EXPECT_EQ(play(black, BlackLongCastle).pieces[Black][Rook], bit(D8) | bit(H8));
    expectConsistent(play(black, BlackLongCastle));
}

// Chess960 castling, written king takes own rook: the king ends on g1/c1 (g8/c8) and the rook
// beside it, whether either of them moves far, not at all, or onto the other's square; the side's
// rights go, the other side's stay.
TEST(MakeMove, Chess960CastlingPutsKingAndRookOnTheirFiles) {
    struct Case {
        const char* fen;
        const char* move;
        int king;
        Bitboard rooks;
        const char* castling;  // the castling field after it
    } const cases[] = {
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w AGag - 0 1", "f1g1", G1, bit(A1) | bit(F1), "kq"},  // swap
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w AGag - 0 1", "f1a1", C1, bit(D1) | bit(G1), "kq"},
        {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w AHah - 0 1", "b1a1", C1, bit(D1) | bit(H1),
         "kq"},  // king goes right
        {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w AHah - 0 1", "b1h1", G1, bit(A1) | bit(F1), "kq"},
        {"3rk2r/pppppppp/8/8/8/8/PPPPPPPP/3RK2R w DHdh - 0 1", "e1d1", C1, bit(D1) | bit(H1),
         "kq"},  // rook stays
        {"r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R1K4R w AHah - 0 1", "c1a1", C1, bit(D1) | bit(H1),
         "kq"},  // king stays
        {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR b AHah - 0 1", "g8h8", G8, bit(A8) | bit(F8),
         "KQ"},  // king stays
        {"2rk3r/pppppppp/8/8/8/8/PPPPPPPP/2RK3R b CHch - 0 1", "d8c8", C8, bit(D8) | bit(H8), "KQ"},  // swap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Position pos{};
        ASSERT_EQ(readFen(pos, c.fen, true), 0);
        Position child;
        ASSERT_TRUE(playTextMove(pos, child, c.move));
        const int us = sideToMove(pos);
        EXPECT_EQ(moveKind(child.last), Castling);
        EXPECT_EQ(child.pieces[us][King], bit(c.king));
        EXPECT_EQ(child.pieces[us][Rook], c.rooks);
        EXPECT_EQ(child.halfmoves, 1);
        expectConsistent(child);
        char text[FullFenBufferSize];
        writeCastling(child, text);
        EXPECT_STREQ(text, c.castling);
    }
}

// A Chess960 record's unmarked squares are its rights: a castling square without its rook, or a
// king's without a rook to castle with, is a fault the checking build stops at.
TEST(MakeMove, Chess960RightsWithoutTheirMenAreAFault) {
    Position pos{};
    ASSERT_EQ(readFen(pos, "rk5r/8/8/8/8/8/8/RK5R w AHah - 0 1", true), 0);
    EXPECT_EQ(inconsistency(pos), nullptr);
    Position noRook = pos;
    noRook.pieces[White][Rook] ^= bit(H1);
    noRook.pieces[White][0] ^= bit(H1);
    noRook.key = computeKey(noRook);
    EXPECT_STREQ(inconsistency(noRook), "castling squares without their king and rooks");
    Position kingAlone = pos;
    kingAlone.rights |= bit(A1) | bit(H1);
    kingAlone.key = computeKey(kingAlone);
    EXPECT_STREQ(inconsistency(kingAlone), "castling squares without their king and rooks");
}

TEST(MakeMove, EnPassantRemovesThePawnBesideTheDestination) {
    const Position pos = fenPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    ASSERT_EQ(pos.ep, bit(D6));
    const Position child = play(pos, makeMoveWord(E5, D6, EnPassant));
    EXPECT_EQ(child.captured, 0);
    EXPECT_EQ(child.phase, pos.phase);
    EXPECT_EQ(child.pieces[Black][Pawn], 0u);
    EXPECT_EQ(child.pieces[White][Pawn], bit(D6));
    expectConsistent(child);
}

TEST(MakeMove, PromotionsChangeThePhase) {
    const Position pos = fenPosition("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    struct Case {
        int kind;
        int phaseChange;
        int piece;
    } cases[] = {
        {PromoKnight, -2, Knight},
        {PromoQueen, +4, Queen},
        {PromoRook, 0, Rook},
        {PromoBishop, -1, Bishop},
    };
    for (const auto& c : cases) {
        const Position child = play(pos, makeMoveWord(E7, D8, c.kind));
        EXPECT_EQ(child.phase - pos.phase, c.phaseChange) << c.kind;
        EXPECT_EQ(child.captured, Rook);
        EXPECT_EQ(child.pieces[White][c.piece], bit(D8));
        EXPECT_EQ(child.pieces[White][Pawn], 0u);
        expectConsistent(child);
    }
}

TEST(MakeMove, NullMove) {
    const Position pos = fenPosition("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
    ASSERT_NE(pos.ep, 0u);
    const Position child = play(pos, NullMove);
    EXPECT_EQ(child.ctm, pos.ctm + 1);
    EXPECT_EQ(child.ep, 0u);
    EXPECT_EQ(child.incheck, 0);
    EXPECT_EQ(child.last, 0u);
    EXPECT_EQ(child.moved, 0);
    EXPECT_EQ(child.key ^ pos.key, PieceKeys[0][0][0] ^ PieceKeys[0][0][1] ^ PieceKeys[1][0][E3]);
    EXPECT_EQ(child.prev, &pos);
}

TEST(MakeMove, RightsOnlyGainBits) {
    const Position pos = fenPosition("r3k2r/8/8/8/8/8/6b1/R3K2R w KQkq - 0 1");
    const Position away = play(pos, makeMoveWord(H1, H2));
    const Position back = play(play(away, makeMoveWord(E8, D8)), makeMoveWord(H2, H1));
    EXPECT_TRUE(back.rights & bit(H1));
    expectConsistent(back);
    const Position captured = play(fenPosition("r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1"), makeMoveWord(G2, H1));
    EXPECT_TRUE(captured.rights & bit(H1));
    EXPECT_EQ(captured.captured, Rook);
    expectConsistent(captured);
}

// Knights out and back restore the key; so do the kings, because the castling term only changes
// once both squares of a king-rook pair are marked.
TEST(Keys, ToursReturnToTheStartKey) {
    const Position start = fenPosition(StartFen);
    const Position* p = &start;
    Position line[4];
    const Move knights[4] = {makeMoveWord(G1, F3), makeMoveWord(G8, F6), makeMoveWord(F3, G1),
                             makeMoveWord(F6, G8)};
    for (int i = 0; i < 4; i++) p = &(line[i] = play(*p, knights[i]));
    EXPECT_EQ(p->key, start.key);

    const Position open = fenPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
    p = &open;
    const Move kings[4] = {makeMoveWord(E1, E2), makeMoveWord(G8, F6), makeMoveWord(E2, E1),
                           makeMoveWord(F6, G8)};
    for (int i = 0; i < 4; i++) p = &(line[i] = play(*p, kings[i]));
    EXPECT_EQ(p->key, open.key);
    EXPECT_NE(p->rights, open.rights);

    // A Chess960 record keys its rights exactly: the king's tour takes them out of its key.
    Position open960{};
    ASSERT_EQ(readFen(open960, "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", true), 0);
    p = &open960;
    for (int i = 0; i < 4; i++) p = &(line[i] = play(*p, kings[i]));
    EXPECT_NE(p->key, open960.key);
    Position lost{};
    ASSERT_EQ(readFen(lost, "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR w kq - 4 3", true), 0);
    EXPECT_EQ(p->key, lost.key);
}

TEST(MakeMove, StartPositionPhase) { EXPECT_EQ(fenPosition(StartFen).phase, 24); }

// The checking configuration compares every make-move with its from-scratch values and has its
// asserts live; a release build compiles both out.
TEST(MakeMove, CheckingConfigurationCatchesABrokenRecord) {
#ifdef NDEBUG
    GTEST_SKIP() << "checks are compiled out of this configuration";
#else
    Position pos = fenPosition(StartFen);
    pos.pawnkey ^= 1;
    Position child;
    EXPECT_EXIT(makeMove(pos, child, makeMoveWord(G1, F3)), ::testing::ExitedWithCode(2), "pawn key differs");
    Bitboard empty = 0;
    EXPECT_DEATH(popLowest(empty), "b != 0");
#endif
}

// The FEN's counters through a line with every kind of move: the clock counts from the FEN's
// value, goes back to 0 on a pawn move (double push, en passant, promotion) and on a capture, and
// up on every other move (castling, a king or piece move, the null move); the move number goes
// up after black's moves only.
TEST(MakeMove, HalfMoveClockAndMoveNumber) {
    const Position root = fenPosition("r3k2r/1P6/8/8/3p4/8/4P3/R3K2R w KQkq - 10 20");
    const struct Step {
        const char* move;  // null for the null move
        int halfmoves, movenumber;
    } steps[] = {
        {"e1g1", 11, 20},  // castling
        {"a8a1", 0, 21},   // a capture by black
        {nullptr, 1, 21},  // the null move
        {"e8d7", 2, 22},   // a black king move after a null move: the number still goes up
        {"e2e4", 0, 22},   // double push
        {"d4e3", 0, 23},   // en passant
        {"f1a1", 0, 23},   // a capture by white
        {"e3e2", 0, 24},   // a pawn step
        {"b7b8q", 0, 24},  // promotion
        {"h8h7", 1, 25},   // a rook move
    };
    // Records stay in place: each child points back at its parent.
    Position line[std::size(steps) + 1];
    line[0] = root;
    EXPECT_EQ(root.halfmoves, 10);
    EXPECT_EQ(root.movenumber, 20);
    for (size_t i = 0; i < std::size(steps); i++) {
        const Step& step = steps[i];
        const std::string what = step.move ? step.move : "null";
        if (step.move) ASSERT_TRUE(playTextMove(line[i], line[i + 1], step.move)) << what;
        else makeMove(line[i], line[i + 1], NullMove);
        EXPECT_EQ(line[i + 1].halfmoves, step.halfmoves) << what;
        EXPECT_EQ(line[i + 1].movenumber, step.movenumber) << what;
        // The clock is in no key: a record equal but for its clock has the same keys.
        Position other = line[i + 1];
        other.halfmoves = 0;
        EXPECT_EQ(computeKey(other), line[i + 1].key) << what;
        expectConsistent(line[i + 1]);
    }
    // The boards-only make leaves both counters as they were.
    Position child;
    makeBoardMove(root, child, makeMoveWord(A1, A2));
    EXPECT_EQ(child.halfmoves, 10);
    EXPECT_EQ(child.movenumber, 20);
}
