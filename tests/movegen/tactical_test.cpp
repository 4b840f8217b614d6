#include <gtest/gtest.h>

#include <set>

#include "gen_fixtures.h"
#include "movegen/generate.h"
#include "movegen/tactical.h"

using namespace genfix;

namespace {

// Places a piece by hand, for positions the FEN reader rightly refuses (a pawn on the last rank,
// the side not to move in check) but the generators must still handle as described.
Position withPiece(Position pos, int colour, int kind, const char* square) {
    pos.pieces[colour][kind] |= bit(squareOf(square));
    pos.pieces[colour][0] |= bit(squareOf(square));
    return pos;
}

TEST(GenCaptures, ExactOrder) {
    struct Case {
        const char* fen;
        const char* moves;
    } cases[] = {
        {StartFen, ""},
        // Pawns towards the a-file then the h-file, promotions as =Q only, step promotions,
        // knights, bishop-or-queen diagonals, rook-or-queen lines (ascending squares), king.
        {"4k2r/6P1/8/1p1n4/2P1P3/3Q1b2/7N/1R3nK1 w - -",
         "c4b5 e4d5 c4d5 g7h8q g7g8q h2f1 h2f3 d3f1 b1b5 b1f1 d3d5 d3f3 g1f1"},
        // The same with colours swapped: black captures -9 before -7, each direction ascending
        // (so h1 before d4), and the queen on d6 comes before the rook on b8 among the line pieces.
        {"1r3Nk1/7n/3q1B2/2p1p3/1P1N4/8/6p1/4K2R b - -",
         "c5b4 e5d4 g2h1q c5d4 g2g1q h7f6 h7f8 d6f8 d6d4 d6f6 b8b4 b8f8 g8f8"},
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6", "e5d6 c5d6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movesText(generate(genCaptures, fenPosition(c.fen))), c.moves) << c.fen;
}

TEST(GenCapturesChecks, ExactLists) {
    Position empty = fenPosition("4k3/8/8/8/8/8/8/R3K3 w - -");
    Position knightAndKing = fenPosition("4k3/8/8/1N6/8/8/8/6K1 w - -");
    struct Case {
        const char* name;
        Position pos;
        const char* moves;
    } cases[] = {
        {"start", fenPosition(StartFen), ""},
        // Queen lines of e8, line by line; d1 reaches no others.
        {"queen", fenPosition("4k3/8/8/8/8/8/8/3QK3 w - -"), "d1e2 d1h5 d1a4 d1d7 d1d8"},
        // The pawn on c8 between a8 and e8 is not looked at.
        {"blocked check square", withPiece(empty, Black, Pawn, "c8"), "a1a8"},
        // The rook on e1 lines up with e8 and b5 is on a diagonal of e8: the knight is a
        // discovery candidate and goes everywhere; the king on g1 (edge) is no candidate.
        {"rook behind knight", withPiece(knightAndKing, White, Rook, "e1"),
         "b5a3 b5c3 b5d4 b5d6 b5a7 b5c7 e1e2 e1e3 e1e4 e1e5 e1e6 e1e7 e1e8"},
        // The aligned bishop itself is no candidate: it only goes to b5, a check square.
        {"bishop behind knight", fenPosition("4k3/8/2N5/8/B7/8/8/4K3 w - -"),
         "c6b4 c6d4 c6a5 c6e5 c6a7 c6e7 c6b8 c6d8 a4b5"},
        {"knight far away", fenPosition("4k3/8/8/8/3N4/8/8/4K3 w - -"), ""},
        {"double step onto a pawn check square", fenPosition("8/8/8/4k3/8/8/3P4/4K3 w - -"), "d2d4"},
        {"promotions as queens", fenPosition("3r3k/4P3/8/8/8/8/8/4K3 w - -"), "e7d8q e7e8q"},
    };
    for (const Case& c : cases) EXPECT_EQ(movesText(generate(genCapturesChecks, c.pos)), c.moves) << c.name;
}

TEST(GenEvasions, ExactLists) {
    struct Case {
        const char* name;
        const char* fen;
        const char* moves;
    } cases[] = {
        // Pawn check: king steps, the king's capture again among the checker's captures, then
        // en passant.
        {"pawn check with en passant", "8/8/8/3k4/4Pp2/8/8/4K3 b - e3",
         "d5c4 d5d4 d5e4 d5c5 d5e5 d5c6 d5d6 d5e6 d5e4 f4e3"},
        {"bishop check", "4k3/8/8/8/1b6/8/2P5/1NBQK3 w - -", "e1f1 e1d2 e1e2 e1f2 c2c3 b1d2 b1c3 c1d2 d1d2"},
        {"adjacent pawn", "4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d1 e1f1 e1d2 e1e2 e1f2 e1d2"},
        // A FEN root has no real last move: the checking knight is found on the board.
        {"knight check at a root", "4k3/8/8/8/8/2n5/8/RK2B3 w - -", "b1c1 b1a2 b1b2 b1c2 e1c3"},
        // With a knight among the checkers only the knight is answered.
        {"knight and rook", "4k3/8/8/8/8/5n2/8/4K2r w - -", "e1d1 e1f1 e1d2 e1e2 e1f2"},
        // Two sliders: the diagonal one first, each with its captures and interpositions.
        {"bishop and rook", "4k3/8/8/8/4N2b/8/8/r3K3 w - -", "e1d1 e1f1 e1d2 e1e2 e1f2 e4f2 e4g3"},
        {"queen next to the king", "4k3/8/8/8/8/8/R3q3/4K3 w - -", "e1d1 e1f1 e1d2 e1e2 e1f2 e1e2 a2e2"},
        // Capturing the checker on the last rank promotes; interposing on it too.
        {"promotion capture", "1r2k3/P7/8/8/8/8/8/1K6 w - -", "b1a1 b1c1 b1a2 b1b2 b1c2 a7b8q"},
        {"promotion step", "4K3/8/8/8/8/8/2p5/k6R b - -", "a1b1 a1a2 a1b2 c2c1q"},
        {"rook on the back rank", "3rk3/2P5/8/8/8/8/8/3K4 w - -", "d1c1 d1e1 d1c2 d1d2 d1e2 c7d8q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movesText(generate(genEvasions, fenPosition(c.fen))), c.moves) << c.name;
}

TEST(GenEvasions, BuildingBlocks) {
    Position pos = fenPosition("4k3/8/8/8/1b6/8/2P5/1NBQK3 w - -");
    Move list[MaxMoves];
    EXPECT_EQ(movesText(list, genInterpositions(pos, list, bit(squareOf("c3")) | bit(squareOf("d2")))),
              "c2c3 b1d2 b1c3 c1d2 d1d2");
    EXPECT_EQ(movesText(list, genCapturesOf(pos, list, squareOf("b4"))), "");
    EXPECT_EQ(genEnPassant(pos, list), 0);

    // Every piece kind onto one square, in the fixed order: pawns, knights, king, diagonal
    // sliders, line sliders; the double step lands on the fourth rank.
    Position many = fenPosition("4k3/8/8/1p6/B7/2N5/P1Q5/1R2K3 w - -");
    EXPECT_EQ(movesText(list, genCapturesOf(many, list, squareOf("b5"))), "c3b5 a4b5 b1b5");
    Bitboard squares = bit(squareOf("a3")) | bit(squareOf("b3")) | bit(squareOf("d2"));
    EXPECT_EQ(movesText(list, genInterpositions(many, list, squares)), "a2a3 c2b3 a4b3 b1b3 c2d2");
    Position two = fenPosition("4k3/8/8/8/8/8/P7/4K3 w - -");
    EXPECT_EQ(movesText(list, genInterpositions(two, list, bit(squareOf("a4")))), "a2a4");

    Position ep = fenPosition("4k3/8/8/8/2pPp3/8/8/4K3 b - d3");
    EXPECT_EQ(movesText(list, genEnPassant(ep, list)), "c4d3 e4d3");
}

// The moved piece (the promoted one after a promotion) attacks the enemy king in the child.
bool givesDirectCheck(const Position& child, int us, Move move) {
    int to = moveTo(move);
    Bitboard king = child.pieces[us ^ 1][King], occ = occupancy(child);
    switch (kindOn(child, us, to)) {
    case Pawn: return pawnAttacks(us, bit(to)) & king;
    case Knight: return KnightAttacks[to] & king;
    case Bishop: return bishopAttacks(to, occ) & king;
    case Rook: return rookAttacks(to, occ) & king;
    case Queen: return (bishopAttacks(to, occ) | rookAttacks(to, occ)) & king;
    default: return false;
    }
}

// Lines (0 none, 1 diagonal, 2 orthogonal, 3 both) on which moving away from `from` opened a
// check by an own slider in the child.
int uncoveredLines(const Position& child, int us, int from) {
    int k = kingSquare(child, us ^ 1), lines = 0;
    Bitboard occ = occupancy(child);
    const Bitboard* mine = child.pieces[us];
    for (Bitboard b = (mine[Bishop] | mine[Queen]) & DiagonalLines[k]; b;) {
        int s = popLowest(b);
        if ((Between[k][s] & bit(from)) && !(Between[k][s] & occ)) lines |= 1;
    }
    for (Bitboard b = (mine[Rook] | mine[Queen]) & OrthogonalLines[k]; b;) {
        int s = popLowest(b);
        if ((Between[k][s] & bit(from)) && !(Between[k][s] & occ)) lines |= 2;
    }
    return lines;
}

constexpr Bitboard InnerSquares = 0x007E7E7E7E7E7E00ULL;

// The legal moves the captures-and-checks stage cannot miss: captures, queen promotions, direct
// checks, and the discovered checks of its candidates (pawns and knights on any line, bishops
// opening a rank or file, rooks opening a diagonal, the king from an inner square).
bool mustBeInCapturesChecks(const Position& pos, Move m) {
    int us = sideToMove(pos), kind = moveKind(m);
    if (kind == Castling || kind >= PromoKnight) return false;
    if (kind == EnPassant || kind == PromoQueen) return true;
    if (pos.pieces[us ^ 1][0] & bit(moveTo(m))) return true;
    Position child;
    makeMove(pos, child, m);
    if (givesDirectCheck(child, us, m)) return true;
    int lines = uncoveredLines(child, us, moveFrom(m));
    switch (kindOn(pos, us, moveFrom(m))) {
    case Pawn:
    case Knight: return lines != 0;
    case Bishop: return lines & 2;
    case Rook: return lines & 1;
    case King: return lines && (InnerSquares & bit(moveFrom(m)));
    default: return false;
    }
}

// Over whole trees, every node: the generators only produce pseudo-legal moves of the all-moves
// list (no castling, no under-promotion), and their legal moves are what their stage promises.
TEST(TacticalGenerators, StagesHoldWhatTheyPromiseOverTrees) {
    for (const PerftCase& tree : perftTrees()) {
        int checks = 0, nodes = 0;
        walkTree(rootOf(tree), tree.walkDepth, [&](const Position& pos, int) {
            nodes++;
            int us = sideToMove(pos);
            std::vector<Move> all = generate(genAllMoves, pos);
            std::set<Move> allSet(all.begin(), all.end());
            auto wellFormed = [&](const std::vector<Move>& moves, const char* what) {
                for (Move m : moves) {
                    ASSERT_TRUE(allSet.count(m)) << what << " " << moveString(m) << " " << tree.name;
                    ASSERT_NE(moveKind(m), Castling) << what;
                    ASSERT_LT(moveKind(m), PromoKnight) << what;
                }
            };
            auto legalSet = [&](const std::vector<Move>& moves) {
                std::vector<Move> legal = legalOnly(pos, moves);
                return std::set<Move>(legal.begin(), legal.end());
            };

            // Captures: exactly the legal captures and push promotions, as queen promotions.
            std::vector<Move> captures = generate(genCaptures, pos);
            wellFormed(captures, "captures");
            ASSERT_EQ(std::set<Move>(captures.begin(), captures.end()).size(), captures.size());
            std::vector<Move> expected;
            for (Move m : all) {
                int kind = moveKind(m);
                if (kind >= PromoKnight) continue;
                if ((pos.pieces[us ^ 1][0] & bit(moveTo(m))) || kind == EnPassant || kind == PromoQueen)
                    expected.push_back(m);
            }
            std::set<Move> legalCaptures = legalSet(captures);
            ASSERT_EQ(setText({legalCaptures.begin(), legalCaptures.end()}), setText(legalOnly(pos, expected)))
                << tree.name;

            // Captures and checks: a superset of what its rules guarantee, no duplicates.
            std::vector<Move> capturesChecks = generate(genCapturesChecks, pos);
            wellFormed(capturesChecks, "captures and checks");
            std::set<Move> ccSet(capturesChecks.begin(), capturesChecks.end());
            ASSERT_EQ(ccSet.size(), capturesChecks.size()) << tree.name;
            for (Move m : all) {
                if (isLegal(pos, m) && mustBeInCapturesChecks(pos, m)) {
                    ASSERT_TRUE(ccSet.count(m)) << moveString(m) << " missing in " << tree.name;
                }
            }

            // Evasions: in check, the legal answers are exactly the legal moves but for the
            // under-promotions.
            if (pos.incheck) {
                checks++;
                std::vector<Move> evasions = generate(genEvasions, pos);
                wellFormed(evasions, "evasions");
                std::vector<Move> answers;
                for (Move m : all)
                    if (moveKind(m) < PromoKnight) answers.push_back(m);
                std::set<Move> got = legalSet(evasions);
                ASSERT_EQ(setText({got.begin(), got.end()}), setText(legalOnly(pos, answers))) << tree.name;
            }
        });
        EXPECT_GT(nodes, 1000) << tree.name;
        if (std::string(tree.name) != "start" && !tree.chess960) {  // their walks are shallow
            EXPECT_GT(checks, 10) << tree.name;
        }
    }
}

// A mirrored position gives the mirrored moves in every stage.
TEST(TacticalGenerators, ColourMirror) {
    Generator gens[] = {genCaptures, genCapturesChecks, genEvasions};
    for (const PerftCase& tree : perftTrees()) {
        walkTree(rootOf(tree), tree.walkDepth - 1, [&](const Position& pos, int) {
            Position mirror = mirrored(pos);
            for (Generator gen : gens) {
                if (gen == genEvasions && !pos.incheck) continue;
                ASSERT_EQ(setText(generate(gen, mirror)), setText(mirrorMoves(generate(gen, pos))))
                    << tree.name;
            }
        });
    }
}

}  // namespace
