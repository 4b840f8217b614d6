/*
 * Tests moveIsValid, which judges a bare move word against a position, from two sides. A table
 * pairs positions with chosen words and the expected answer, and a walk over game trees then
 * compares the answer with membership in the list genAllMoves gives for the same node. In the
 * words built here the low 12 bits hold the two squares and bits 12 to 14 the kind; bit 15 or
 * anything above it must make a word invalid. The tree test shares one lookup table between nodes,
 * so each visit fills it, uses it and clears it in that order.
 */
#include <gtest/gtest.h>

#include <random>

#include "gen_fixtures.h"
#include "movegen/generate.h"
#include "movegen/validity.h"

using namespace genfix;

namespace {

// Used for both kinds of game: with the king on e1 and rooks on a1 and h1, only the game flag
// decides whether e1g1 or e1h1 is the castling word.
constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
// King on f1 and rook on g1 trade places when castling short, so f1g1 names a square held by an
// own rook, and only the Castling kind tells it from an illegal king step.
constexpr const char* Chess960Swap = "r4kr1/pppppppp/8/8/8/8/PPPPPPPP/R4KR1 w AGag - 0 1";

// Many rows differ from a neighbour in one respect, so a failure points at one rule: a2a4 is
// accepted with DoublePush and refused without it, while a2a3 is the other way round.
TEST(MoveIsValid, StoredMovesJudgedOnTheSquares) {
    struct Case {
        const char* fen;
        // May carry bits above the low 16, as the rows with score bits do, so it must not be
        // narrowed to a 16-bit type.
        Move move;
        int valid;
        const char* why;
        // Selects the rules the FEN is set up under; rows that leave it out are standard chess.
        bool chess960 = false;
    } cases[] = {
        {Kiwipete, moveOf("e1g1", Castling), 1, "short castle"},
        {Kiwipete, moveOf("e1c1", Castling), 1, "long castle"},
        {Kiwipete, moveOf("e1g1"), 0, "castle without its kind"},
        {Kiwipete, moveOf("e1f1", Castling), 0, "no such castle"},
        {Kiwipete, moveOf("e8g8", Castling), 0, "the other side's castle"},
        {Kiwipete, moveOf("a2a4", DoublePush), 1, "double step"},
        {Kiwipete, moveOf("a2a4"), 0, "double step without its kind"},
        {Kiwipete, moveOf("a2a3"), 1, "single step"},
        {Kiwipete, moveOf("a2a3", DoublePush), 0, "single step with the double-step kind"},
        {Kiwipete, moveOf("a1e1"), 0, "own king on e1"},
        {Kiwipete, moveOf("d5c6"), 0, "empty square diagonally ahead"},
        {Kiwipete, moveOf("d5e6"), 1, "pawn capture"},
        {Kiwipete, moveOf("g2h3"), 1, "pawn capture"},
        {Kiwipete, moveOf("h3g2"), 0, "piece of the side not to move"},
        {Kiwipete, moveOf("b2b4", DoublePush), 0, "double step onto a piece"},
        {Kiwipete, moveOf("e4e5"), 0, "square ahead occupied"},
        {Kiwipete, moveOf("f3h5"), 1, "queen"},
        {Kiwipete, moveOf("f3f6"), 1, "queen capture"},
        {Kiwipete, moveOf("f3f7"), 0, "queen through a piece"},
        {Kiwipete, moveOf("d2h6"), 1, "bishop"},
        {Kiwipete, moveOf("d2h5"), 0, "bishop off its lines"},
        {Kiwipete, moveOf("e5f7"), 1, "knight"},
        {Kiwipete, moveOf("e5e7"), 0, "knight off its jumps"},
        {Kiwipete, moveOf("e1f1"), 1, "king"},
        {Kiwipete, moveOf("e1e3"), 0, "king too far"},
        {Kiwipete, 0, 0, "null move"},
        // The kind must fit the move.
        {Kiwipete, moveOf("f3h5", PromoQueen), 0, "promotion kind on a queen"},
        {Kiwipete, moveOf("a2a3", PromoKnight), 0, "promotion kind short of the last rank"},
        {Kiwipete, moveOf("e5f7", DoublePush), 0, "double-step kind on a knight"},
        {Kiwipete, moveOf("e5f7", EnPassant), 0, "en-passant kind on a knight"},
        {Kiwipete, moveOf("f3h5") | 0x8000, 0, "bit 15"},
        {Kiwipete, moveOf("f3h5") | 0x10000, 0, "score bits"},
        {Kiwipete, moveOf("e1g1", Castling) | 0x20000, 0, "castle with score bits"},
        // En passant only ever comes from generation.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", moveOf("e5f6", EnPassant), 0,
         "en passant"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", moveOf("e5f6"), 0,
         "en passant as an ordinary capture"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", moveOf("e5e6"), 1, "step"},
        // Promotions.
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7e8", PromoQueen), 1, "step promotion"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7e8", PromoBishop), 1, "under-promotion"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7d8", PromoKnight), 1, "capture promotion"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7e8"), 0, "last rank without promotion kind"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7d8"), 0, "capture on the last rank, no kind"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7e8", DoublePush), 0, "double-step kind"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e7f8", PromoQueen), 0, "empty square aside"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - -", moveOf("e1e2", PromoQueen), 0, "promotion kind on a king"},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", moveOf("b2b1", PromoRook), 1, "black promotion"},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", moveOf("b2b1"), 0, "black, no kind"},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", moveOf("b2b3"), 0, "black pawn backwards"},
        // Castling exactly as generated.
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", moveOf("e8g8", Castling), 1, "black short castle"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", moveOf("e8c8", Castling), 1, "black long castle"},
        {"4k3/5r2/8/8/8/8/8/R3K2R w KQ -", moveOf("e1g1", Castling), 0, "crossing an attacked f1"},
        {"4k3/5r2/8/8/8/8/8/R3K2R w KQ -", moveOf("e1c1", Castling), 1, "long side free"},
        // Each game takes its own castling words only: a stored move may come from the other.
        {Kiwipete, moveOf("e1h1", Castling), 0, "a Chess960 word in a standard game"},
        {Kiwipete, moveOf("e1h1", Castling), 1, "Chess960 short castle", true},
        {Kiwipete, moveOf("e1a1", Castling), 1, "Chess960 long castle", true},
        {Kiwipete, moveOf("e1g1", Castling), 0, "a standard word in a Chess960 game", true},
        {Chess960Swap, moveOf("f1g1", Castling), 1, "king onto its rook's square", true},
        {Chess960Swap, moveOf("f1g1"), 0, "the same squares as a king step", true},
        {Chess960Swap, moveOf("f1a1", Castling), 1, "long castle across four squares", true},
        {Chess960Swap, moveOf("f8g8", Castling), 0, "the other side's castle", true},
    };
    for (const Case& c : cases) {
        // rootOf takes a PerftCase, so one is built just to carry the FEN and the game flag.
        PerftCase root{"", c.fen, {}, 0, c.chess960};
        EXPECT_EQ(moveIsValid(rootOf(root), c.move), c.valid)
            << c.why << ": " << moveString(c.move) << " kind " << moveKind(c.move);
    }
}

// Over whole trees (Chess960 ones among them): a word is valid exactly when genAllMoves produces
// it for the node, en passant aside. Near the root every word from 0 to 0x7FFF is tried; deeper,
// random words plus each generated move under all eight kinds. The same words with bit 15 or score
// bits are refused.
TEST(MoveIsValid, AgreesWithGenerationOverTrees) {
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Indexed by the 15-bit move word, 1 where the current node generates it. It outlives the
    // single node, so it has to be all zero again when the next one begins.
    std::vector<uint8_t> generated(0x8000);
    for (const PerftCase& tree : perftTrees()) {
        walkTree(rootOf(tree), tree.walkDepth, [&](const Position& pos, int ply) {
            std::vector<Move> all = generate(genAllMoves, pos);
            // En passant words stay 0 although they are generated, because moveIsValid is expected
            // to refuse them.
            for (Move m : all) generated[m] = moveKind(m) != EnPassant;
            // A failed ASSERT returns from this lambda only, so the remaining words of the node
            // are still judged.
            auto judge = [&](Move m) {
                ASSERT_EQ(moveIsValid(pos, m), generated[m])
                    << moveString(m) << " kind " << moveKind(m) << " in " << tree.name;
            };
            if (ply <= 1) {
                for (Move m = 0; m < 0x8000; m++) judge(m);
            } else {
                // The mask keeps the word inside the table of 0x8000 entries.
                for (int i = 0; i < 64; i++) judge(random() & 0x7FFF);
                // Random words seldom hit a real move, so the near misses come from here: the
                // squares are kept and the kind is replaced. The largest kind gives 7 << 12 =
                // 0x7000, which with 0x0FFF still ends at 0x7FFF, the last table index.
                for (Move m : all)
                    for (int kind = 0; kind < 8; kind++) judge((m & 0x0FFF) | Move(kind) << 12);
            }
            for (Move m : all) {
                ASSERT_EQ(moveIsValid(pos, m | 0x8000), 0);
                // The remainder is 0 to 0xFFFE, so the upper half is 1 to 0xFFFF and never zero; a
                // zero would leave the plain word, which may well be valid.
                ASSERT_EQ(moveIsValid(pos, m | (Move(1 + random() % 0xFFFF) << 16)), 0);
                // Clearing just the entries this node set is enough and avoids wiping 32768 bytes
                // per node. It has to follow the judging above, which reads them.
                generated[m] = 0;
            }
        });
    }
}

}  // namespace
