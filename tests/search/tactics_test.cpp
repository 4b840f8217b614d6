/*
 * Tests check and threat detection on small hand-made positions, and two of the functions also
 * against slow reference calculations. The tabled tests turn a FEN string, and a move text where
 * one is needed, into a Position and a Move, call the function, then repeat the call with the
 * colours mirrored and expect the same number, so a rule that works for one colour only is caught.
 * The corpus and random tests work out the answer by other means and compare it position by
 * position. The fixture keeps no state of its own, but initAttacks must have run before the first
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "board/attacks.h"
#include "board/fen.h"
#include "eval/eval_support.h"
#include "movegen/see.h"
#include "search/tactics.h"
#include "support/positions.h"

namespace {

class Tactics : public ::testing::Test {
protected:
    // Static because gtest calls it once, before the first test of the suite; what it sets up is
    // then shared by the tests that follow.
    static void SetUpTestSuite() { initAttacks(); }
};

// Asks whether the moved piece itself attacks the enemy king from its new square. The result is
// compared as an int, so it must be exactly 0 or 1.
TEST_F(Tactics, GivesCheck) {
    struct Case {
        const char* what;
        const char* fen;
        const char* move;
        int expected;
    };
    // Some rows pin down limits rather than chess truth. With g7g8 a queen on g8 would check the
    // king on a8 along the empty rank, yet 0 is expected because the piece still counts as a pawn.
    // With e4c2 the rook on e1 is uncovered towards e8, and that is 0 too.
    static const Case cases[] = {
        {"rook onto the king's file", "4k3/8/8/8/8/8/8/K2R4 w - - 0 1", "d1e1", 1},
        {"rook onto a file with a blocker", "4k3/4p3/8/8/8/8/8/K2R4 w - - 0 1", "d1e1", 0},
        {"knight lands a jump from the king", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", "e4f6", 1},
        {"knight lands elsewhere", "4k3/8/8/8/4N3/8/8/K7 w - - 0 1", "e4c5", 0},
        {"bishop onto a clear diagonal", "4k3/8/8/8/8/8/8/K4B2 w - - 0 1", "f1b5", 1},
        {"bishop onto a blocked diagonal", "4k3/3p4/8/8/8/8/8/K4B2 w - - 0 1", "f1b5", 0},
        {"queen on a diagonal", "4k3/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1h5", 1},
        {"queen on a rank", "k7/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1d8", 1},
        {"white pawn push", "4k3/8/3P4/8/8/8/8/K7 w - - 0 1", "d6d7", 1},
        {"black pawn push", "8/8/8/8/8/3p4/8/4K2k b - - 0 1", "d3d2", 1},
        {"pawn checks only forward", "7k/8/8/8/3Kp3/8/8/8 b - - 0 1", "e4e3", 0},
        {"promotion is tested as a pawn", "k7/6P1/8/8/8/8/8/4K3 w - - 0 1", "g7g8", 0},
        {"discovered check is not seen", "4k3/8/8/8/4B3/8/8/K3R3 w - - 0 1", "e4c2", 0},
        {"no piece of the mover on the origin", "4k3/8/8/8/4n3/8/8/K7 w - - 0 1", "e4f6", 0},
    };
    for (const Case& c : cases) {
        Position pos = fenPosition(c.fen);
        Move move = moveOf(c.move);
        EXPECT_EQ(givesCheck(pos, move), c.expected) << c.what;
        // Mirroring has to be applied to the position and the move together, since a move carries
        // plain squares and would otherwise name the wrong ones.
        EXPECT_EQ(givesCheck(mirrored(pos), mirrorMove(move)), c.expected) << c.what << " (mirrored)";
    }
}

// The rook on e4 stands between its own target square e2 and the king: a position the FEN reader
// refuses (black would be in check with white to move), so the king is put on e8 by hand.
TEST_F(Tactics, GivesCheckCountsTheOriginAsABlocker) {
    Position pos = fenPosition("7k/8/8/8/4R3/8/8/K7 w - - 0 1");
    // Plain assignment, not an or, takes the king off h8 as well. It is black's only piece, so the
    // king set and the occupied set are the same single bit, and both must change or the two would
    // disagree.
    pos.pieces[Black][King] = bit(E8);
    pos.pieces[Black][Occupied] = bit(E8);
    // After e4e2 the squares e3 to e7 are really empty, but e4 is still marked occupied in the
    // position before the move, so the line to e8 counts as blocked. For e4e6 the origin lies
    // behind the rook and only the empty e7 is between.
    EXPECT_EQ(givesCheck(pos, moveOf("e4e2")), 0);
    EXPECT_EQ(givesCheck(pos, moveOf("e4e6")), 1);
    EXPECT_EQ(givesCheck(mirrored(pos), mirrorMove(moveOf("e4e2"))), 0);
}

// The result is the worst single loss among the pieces of the side to move, as a number from 0
// upwards, or 15 when an enemy pawn stands one step from promoting.
TEST_F(Tactics, ThreatLevel) {
    struct Case {
        const char* what;
        const char* fen;
        int expected;
    };
    // Losses are not added up: with queen and rook both hanging the answer is the queen's 17. The
    // promotion rule comes before the exchanges, which is why the same hanging queen gives 15 once
    // a black pawn stands on a2.
    static const Case cases[] = {
        {"nothing attacked", StartFen, 0},
        {"undefended knight attacked by a pawn", "4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", 6},
        {"knight for knight counts 6 against 3", "4k3/8/4n3/8/3N4/2P5/8/4K3 w - - 0 1", 3},
        {"hanging queen", "4k3/8/8/4p3/3Q4/8/8/4K3 w - - 0 1", 17},
        {"hanging queen and hanging rook", "4k3/6p1/7R/4p3/3Q4/8/8/4K3 w - - 0 1", 17},
        {"enemy pawn one step from promoting", "4k3/8/8/4p3/3Q4/8/p7/4K3 w - - 0 1", 15},
        {"black: white pawn one step from promoting", "4k3/1P6/8/8/8/8/8/4K3 b - - 0 1", 15},
        {"own pawn on the seventh does not count", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"hanging bishop", "7k/8/8/6p1/7B/8/8/K7 w - - 0 1", 6},
        // The rook's loss of 4 ends the search before the bishops, which would lose 6.
        {"rook trade loss stops before the bishops", "3r3k/8/8/6p1/3R3B/2P5/8/K7 w - - 0 1", 4},
        // The bishop's loss of 3 ends the search before the knights, which would lose 6.
        {"bishop trade loss stops before the knights", "7k/8/5b2/6p1/3B3N/2P5/8/K7 w - - 0 1", 3},
        {"hanging pawn", "4k3/8/8/8/2n5/8/3P4/7K w - - 0 1", 2},
        {"pawn guarded by the king", "4k3/8/8/8/2n5/8/3P4/4K3 w - - 0 1", 0},
        {"black to move, hanging rook", "4k3/8/8/3r4/4P3/8/8/4K3 b - - 0 1", 9},
    };
    for (const Case& c : cases) {
        Position pos = fenPosition(c.fen);
        EXPECT_EQ(threatLevel(pos), c.expected) << c.what;
        EXPECT_EQ(threatLevel(mirrored(pos)), c.expected) << c.what << " (mirrored)";
    }
}

// threatLevel works the exchange out only for pieces the enemy attacks: over random games it
// answers as the rule does with every piece's exchange worked out.
TEST_F(Tactics, ThreatLevelAsEveryPieceExchangeGives) {
    // The reference rule: promotion test first, then piece kinds from queen down to pawn, keeping
    // the lowest exchange result. Results are negative for a loss, and worst starts at 0, so a
    // favourable exchange never counts.
    auto everyPiece = [](const Position& pos) {
        const int us = sideToMove(pos), them = us ^ 1;
        if (pos.pieces[them][Pawn] & (them == White ? Rank7Bits : Rank2Bits)) return 15;
        const int order[5] = {Queen, Rook, Bishop, Knight, Pawn};
        // Thresholds in the order of the kinds above, compared strictly. A rook loss of 4 gives -4
        // < -3 and stops before the bishops; a loss of exactly 3 would let the search go on to
        // them.
        const int enough[5] = {-4, -3, -2, -1, -9999};
        int worst = 0;
        for (int i = 0; i < 5; i++) {
            for (Bitboard b = pos.pieces[us][order[i]]; b;) {
                const int sq = popLowest(b);
                // Origin and target are the same square: the exchange examined is the one on the
                // square where the piece already stands.
                worst = std::min(worst, threatExchange(pos, makeMoveWord(sq, sq), 0));
            }
            // Tested only after all pieces of one kind, so with two rooks the worse of the two is
            // known before the search may stop.
            if (worst < enough[i]) break;
        }
        return -worst;
    };
    int threatened = 0;
    const std::vector<Position> corpus = mirrorCorpus();
    for (const Position& pos : corpus) {
        const int expected = everyPiece(pos);
        threatened += expected > 0;
        char fen[FenBufferSize];
        writeFen(pos, fen);
        ASSERT_EQ(threatLevel(pos), expected) << fen;
    }
    // Guards the comparison itself: if nearly all positions gave 0, a function that always
    // returned 0 would almost pass. More than a tenth of the corpus must hold a real threat.
    EXPECT_GT(threatened, int(corpus.size()) / 10);
}

// Grades what the piece that has just moved attacks from its target square: 0 for nothing of note,
// 1 or 2 for a threat. The side judged is the one not to move.
TEST_F(Tactics, MoveThreatens) {
    struct Case {
        const char* what;
        const char* fen;  // the position after the move, the mover's opponent to play
        const char* last;
        int expected;
    };
    // Whether the target is guarded can decide the grade. A knight on e4 attacking a bishop on d6
    // gives 1, but 0 once a pawn on c7 guards it, while a rook on d6 gives 2.
    static const Case cases[] = {
        {"pawn attacks a knight", "4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1", "e3e4", 2},
        {"pawn attacks the king", "8/8/8/3k4/4P3/8/8/4K3 b - - 0 1", "e3e4", 2},
        {"pawn attacks only a pawn", "4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "e3e4", 0},
        {"knight attacks a rook", "4k3/8/3r4/8/4N3/8/8/4K3 b - - 0 1", "c3e4", 2},
        {"knight attacks an undefended bishop", "4k3/8/3b4/8/4N3/8/8/4K3 b - - 0 1", "c3e4", 1},
        {"knight attacks a guarded bishop", "4k3/2p5/3b4/8/4N3/8/8/4K3 b - - 0 1", "c3e4", 0},
        {"knight attacks an unguarded knight", "4k3/8/3n4/8/4N3/8/8/4K3 b - - 0 1", "c3e4", 0},
        {"bishop with a rook on its rank only", "4k3/8/8/8/8/8/8/r3BK2 b - - 0 1", "b4e1", 0},
        {"bishop attacks a rook on a clear diagonal", "4k3/8/8/8/8/8/6r1/4KB2 b - - 0 1", "d3f1", 2},
        {"bishop attacks a rook behind a bishop", "4k3/8/8/8/8/7r/6b1/4KB2 b - - 0 1", "d3f1", 0},
        {"bishop attacks a pawn shielding a rook", "4k3/8/8/8/8/7r/6p1/4KB2 b - - 0 1", "d3f1", 1},
        {"bishop attacks an undefended knight", "4k3/8/8/8/8/8/6n1/K4B2 b - - 0 1", "d3f1", 1},
        {"rook attacks a queen", "3qk3/8/8/8/8/8/8/3RK3 b - - 0 1", "a1d1", 2},
        {"rook attacks an undefended bishop", "3b3k/8/8/8/8/8/8/3RK3 b - - 0 1", "a1d1", 1},
        {"rook attacks a guarded bishop", "2kb4/8/8/8/8/8/8/3RK3 b - - 0 1", "a1d1", 0},
        {"queen attacks an undefended rook", "4k3/8/8/8/8/8/8/r2QK3 b - - 0 1", "d2d1", 1},
        {"queen attacks the king on a clear line", "4k3/8/8/7Q/8/8/8/4K3 b - - 0 1", "d1h5", 1},
        {"queen attacks a guarded pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 b - - 0 1", "d2d1", 0},
        {"queen attacks an unguarded pawn", "4k3/8/8/3p4/8/8/8/3QK3 b - - 0 1", "d2d1", 1},
        {"queen attacks an unguarded queen only", "3q3k/8/8/8/8/8/8/3QK3 b - - 0 1", "d2d1", 0},
        {"king move", "4k3/8/8/8/8/8/3r4/4K3 b - - 0 1", "f1e1", 0},
    };
    for (const Case& c : cases) {
        Position pos = fenPosition(c.fen);
        // A FEN string does not record the previous move, so it is filled in by hand; its target
        // square must be where the moved piece stands in the diagram.
        pos.last = moveOf(c.last);
        EXPECT_EQ(moveThreatens(pos), c.expected) << c.what;
        EXPECT_EQ(moveThreatens(mirrored(pos)), c.expected) << c.what << " (mirrored)";
    }
}

TEST_F(Tactics, MoveThreatensNeedsALastMoveAndAPlyPast0) {
    Position pos = fenPosition("4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1");
    pos.last = 0;
    EXPECT_EQ(moveThreatens(pos), 0);
    // Black's pawn attacks a white knight, but a counter of 0 means no move has been made.
    Position white = fenPosition("4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1");
    white.last = moveOf("e6e5");
    EXPECT_EQ(white.ctm, 0);
    EXPECT_EQ(moveThreatens(white), 0);
    // With 2 it is still white's turn, so the same position now reports the pawn on e5 attacking
    // the knight on d4.
    white.ctm = 2;
    EXPECT_EQ(moveThreatens(white), 2);
}

// Asks whether a threat exists because of the last move: made by the same piece, using the square
// it left, running over that square, or aimed at something the captured piece had guarded.
TEST_F(Tactics, ThreatConnected) {
    // White has just played last; threat is white's best move after a black null move.
    struct Case {
        const char* what;
        const char* before;  // position before last, white to move
        const char* after;   // position after last, black to move
        const char* last;
        const char* threat;  // "" for none
        int expected;
    };
    // In the capture rows the black knight on d5 attacks e7 but not e6. After b3d5 the rook's e1e7
    // is therefore connected to the capture, while e1e6 would have been possible anyway.
    static const Case cases[] = {
        {"no threat", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "4k3/8/8/8/8/5N2/8/4K3 b - - 0 1", "g1f3", "", 0},
        {"the piece that moved makes the threat", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1",
         "4k3/8/8/8/8/5N2/8/4K3 b - - 0 1", "g1f3", "f3e5", 1},
        {"the threat goes to the square just left", "4k3/8/8/8/8/8/8/R1B1K3 w - - 0 1",
         "4k3/8/8/6B1/8/8/8/R3K3 b - - 0 1", "c1g5", "a1c1", 1},
        {"a rook's line opened by the move", "4k3/8/8/8/8/8/8/RN2K3 w - - 0 1",
         "4k3/8/8/8/8/2N5/8/R3K3 b - - 0 1", "b1c3", "a1d1", 1},
        {"the same squares with a king, not a slider", "4k3/8/8/8/8/8/8/KN6 w - - 0 1",
         "4k3/8/8/8/8/2N5/8/K7 b - - 0 1", "b1c3", "a1d1", 0},
        {"captured knight used to guard the target", "4k3/4p3/8/3n4/8/1B6/8/4R1K1 w - - 0 1",
         "4k3/4p3/8/3B4/8/8/8/4R1K1 b - - 0 1", "b3d5", "e1e7", 1},
        {"captured knight did not guard the target", "4k3/8/4p3/3n4/8/1B6/8/4R1K1 w - - 0 1",
         "4k3/8/4p3/3B4/8/8/8/4R1K1 b - - 0 1", "b3d5", "e1e6", 0},
        {"unrelated threat", "4k3/8/8/3n4/8/8/8/R3K1N1 w - - 0 1", "4k3/8/8/3n4/8/5N2/8/R3K3 b - - 0 1", "g1f3",
         "a1a7", 0},
    };
    for (const Case& c : cases) {
        Position before = fenPosition(c.before);
        Position after = fenPosition(c.after);
        // The captured piece is visible only in the earlier position, which is reached through
        // this pointer. It points at a local, so before has to live as long as after is used.
        after.prev = &before;
        after.last = moveOf(c.last);
        Move threat = c.threat[0] ? moveOf(c.threat) : 0;
        EXPECT_EQ(threatConnected(after, White, after.last, threat), c.expected) << c.what;

        Position mirrorBefore = mirrored(before);
        Position mirrorAfter = mirrored(after);
        // The link must lead to the mirrored predecessor; otherwise the two boards would be seen
        // from different sides.
        mirrorAfter.prev = &mirrorBefore;
        // A threat of 0 is handed on unchanged rather than mirrored, so that it keeps its meaning
        // of no move.
        EXPECT_EQ(threatConnected(mirrorAfter, Black, mirrorAfter.last, threat ? mirrorMove(threat) : 0),
                  c.expected)
            << c.what << " (mirrored)";
    }
}

// pieceAttacks against geometry worked out square by square on random positions: the ray is
// walked one step at a time and pawns capture diagonally forward without wrapping round the
// board.
TEST_F(Tactics, PieceAttacksAgreesWithRayWalking) {
    // The fixed seed, with a plain remainder instead of a library distribution, gives the same
    // positions on every run, so a failure can be repeated.
    std::mt19937 rng(77);
    auto below = [&](int n) { return int(rng() % unsigned(n)); };
    for (int n = 0; n < 3000; n++) {
        Position pos{};
        int count = 4 + below(20);
        for (int i = 0; i < count; i++) {
            int sq = below(64), colour = below(2), kind = Pawn + below(6);
            // A square already taken is skipped, so a board may hold fewer pieces than count.
            // Kings may be missing or doubled and pawns may stand on any rank, which is fine for
            // pure geometry.
            if ((pos.pieces[White][0] | pos.pieces[Black][0]) & bit(sq)) continue;
            pos.pieces[colour][kind] |= bit(sq);
            pos.pieces[colour][0] |= bit(sq);
        }
        Bitboard occ = occupancy(pos);
        for (int sq = 0; sq < 64; sq++) {
            // Both sides are asked about every square. Where a side has no piece, the switch falls
            // to its default and the expected answer is 0, even if the other side has one there.
            for (int side = White; side <= Black; side++) {
                int kind = kindOn(pos, side, sq);
                for (int target = 0; target < 64; target++) {
                    if (target == sq) continue;
                    int df = fileOf(target) - fileOf(sq), dr = rankOf(target) - rankOf(sq);
                    int af = std::abs(df), ar = std::abs(dr);
                    bool diagonal = af == ar && af != 0, straight = (af == 0) != (ar == 0);
                    bool clear = true;
                    if (diagonal || straight) {
                        // One file is 1 and one rank is 8 in square numbers. From a1 to c3 both
                        // differences are 2, so the step is 9 and the walk visits b2 only.
                        int step = ((df > 0) - (df < 0)) + 8 * ((dr > 0) - (dr < 0));
                        // Runs only for aligned squares, since otherwise the step might never land
                        // on target. The target is not tested itself: a piece of either colour
                        // standing there is still attacked.
                        for (int s = sq + step; s != target; s += step) clear &= !(occ & bit(s));
                    }
                    bool expected = false;
                    switch (kind) {
                    // Comparing files rules out wrapping: a white pawn on a4, square 24, plus 7
                    // gives 31, which is h4, but the file difference is 7 and not 1.
                    case Pawn: expected = af == 1 && dr == (side == White ? 1 : -1); break;
                    case Knight: expected = (af == 1 && ar == 2) || (af == 2 && ar == 1); break;
                    case Bishop: expected = diagonal && clear; break;
                    case Rook: expected = straight && clear; break;
                    case Queen: expected = (diagonal || straight) && clear; break;
                    case King: expected = std::max(af, ar) == 1; break;
                    default: break;
                    }
                    ASSERT_EQ(pieceAttacks(pos, side, sq, target), int(expected))
                        << "side " << side << " square " << sq << " target " << target;
                }
            }
        }
    }
}

}  // namespace
