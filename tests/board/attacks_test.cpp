/*
 * Checks the attack tables and lookups against answers worked out another way: a square-by-square
 * slider walk, plain file and rank arithmetic, and examples written by hand. The fixture fills the
 * tables once, and small helpers turn square names and square lists into bitboards so that results
 * compare as sets. The slider tests go from empty-board masks to every subset of each mask and
 * then to random boards; later tests cover leapers, squares between, file bands, spans, ranks and
 * pawns. One test stands outside the fixture and compares a tool's output with a source file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "board/attacks.h"
#include "board/bits.h"

namespace {

class Attacks : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite, so a test that reads the
    // tables has to be a TEST_F on this fixture.
    static void SetUpTestSuite() { initAttacks(); }
};

// Squares from their names, "b2 c3 ..." -> Bitboard.
Bitboard squares(const char* names) {
    Bitboard set = 0;
    // A file letter starts a square and the character after it is taken as the rank, unchecked;
    // digits and blanks are then passed over. "b2 c3" sets bits 9 and 18, and an empty string
    // gives the empty set.
    for (const char* p = names; *p; p++)
        if (*p >= 'a' && *p <= 'h') set |= bit(makeSquare(p[0] - 'a', p[1] - '1'));
    return set;
}

int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Entry 0 holds the count and the squares follow from entry 1: {2, 9, 18} becomes b2 and c3. Order
// and repeats are lost in the set, so tests that care about them check the list itself.
Bitboard setOf(const int8_t* list) {
    Bitboard set = 0;
    for (int i = 1; i <= list[0]; i++) set |= bit(list[i]);
    return set;
}

// Reference slider walk over (file, rank) coordinates, written independently of the tables.
Bitboard reference(int kind, int s, Bitboard occ) {
    // One (file, rank) step per line kind. The rows are indexed by kind, so their order must match
    // the kind constants.
    static const int dirs[4][2] = {{1, 1}, {-1, 1}, {0, 1}, {1, 0}};
    Bitboard result = 0;
    // The two signs walk the two halves of the line, each starting again from s.
    for (int sign : {1, -1}) {
        int f = fileOf(s), r = rankOf(s);
        for (;;) {
            f += sign * dirs[kind][0];
            r += sign * dirs[kind][1];
            // The edge is tested on the coordinates before they become a bit number; otherwise a
            // step east from h1 (7) would land on a2 (8).
            if (f < 0 || f > 7 || r < 0 || r > 7) break;
            result |= bit(r * 8 + f);
            // The blocker was added before this test, so the first occupied square belongs to the
            // attack set whatever stands there. With b1 and h1 occupied, a walk along the rank
            // from a1 gives b1 alone. The starting square is not tested, so its own bit in occ has
            // no effect.
            if (occ >> (r * 8 + f) & 1) break;
        }
    }
    return result;
}

// A SquareList must hold a count 0..7 and that many distinct squares, ascending.
void expectWellFormed(const int8_t* list) {
    // The count is checked first, so the loop reads no entry beyond 7. A failed ASSERT leaves only
    // this helper, and the calling test goes on with the next list.
    ASSERT_GE(list[0], 0);
    ASSERT_LE(list[0], 7);
    for (int i = 1; i <= list[0]; i++) {
        ASSERT_GE(list[i], 0);
        ASSERT_LE(list[i], 63);
        if (i > 1) {
            ASSERT_LT(list[i - 1], list[i]);
        }
    }
}

}  // namespace

TEST_F(Attacks, MasksAreTheEmptyBoardLines) {
    for (int kind = 0; kind < 4; kind++)
        for (int s = 0; s < 64; s++) {
            // The walk over an empty board runs to the edge, so the masks include the edge
            // squares.
            EXPECT_EQ(LineMask[kind][s], reference(kind, s, 0)) << kind << " " << s;
            EXPECT_EQ(LineMask[kind][s] & bit(s), 0u);
        }
    // These corners are the whole of their diagonal, which leaves no other square for the mask.
    EXPECT_EQ(LineMask[AntiDiagonal][A1], 0u);
    EXPECT_EQ(LineMask[AntiDiagonal][H8], 0u);
    EXPECT_EQ(LineMask[Diagonal][H1], 0u);
    EXPECT_EQ(LineMask[Diagonal][A8], 0u);
}

// The lookup tests would accept other multipliers too, provided no two attack sets share an index.
// These rows pin the values themselves.
TEST_F(Attacks, PublishedMultipliersAreKept) {
    struct Row {
        int kind, square;
        uint64_t multiplier;
    };
    const Row rows[] = {
        {Diagonal, A1, 0x897BB6FBF7EF7FF8ULL}, {Diagonal, D4, 0x00181400616CC302ULL},
        {Diagonal, H8, 0x0004041004002080ULL}, {File, A1, 0x524C406011804900ULL},
        {File, D4, 0x4001028013281000ULL},     {File, H8, 0x0A00804111006820ULL},
        {Rank, A1, 0x0204010900088200ULL},     {Rank, D4, 0x0602010201000000ULL},
        {Rank, H8, 0xC8811C0001C22802ULL},
    };
    for (const Row& row : rows) EXPECT_EQ(LineMultiplier[row.kind][row.square], row.multiplier);
}

std::string readAll(FILE* file) {
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

// The multiplier file in the tree is exactly what the search tool prints (it keeps the published
// values and starts its generator from a fixed value, so reruns give the same file).
TEST(AttackData, MultiplierFileIsTheToolsOutput) {
    const std::string tool = std::string(OSTREL_TOOLS_DIR) + "/find_multipliers";
    // A build without the tool skips the test rather than failing it.
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "find_multipliers not built";
    FILE* pipe = popen((tool + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // The output is read to its end before pclose, which waits for the tool; closing early could
    // cut the tool off in the middle of writing.
    const std::string printed = readAll(pipe);
    // A tool that failed or was killed is reported here, before its partial output is compared.
    ASSERT_EQ(pclose(pipe), 0);
    FILE* source = std::fopen(OSTREL_SOURCE_DIR "/src/board/line_multipliers.cpp", "r");
    ASSERT_NE(source, nullptr);
    const std::string stored = readAll(source);
    std::fclose(source);
    EXPECT_EQ(printed, stored);
}

// Every subset of every mask, with and without noise on sq itself and off the line: different
// attack sets never share an index, and both lookup forms give the reference walk.
TEST_F(Attacks, EveryMaskSubsetLooksUpItsAttackSet) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937_64 rng(2024);
    for (int kind = 0; kind < 4; kind++) {
        for (int s = 0; s < 64; s++) {
            const Bitboard mask = LineMask[kind][s];
            // Both arrays start afresh for each kind and square, because an index only has meaning
            // within one such table.
            Bitboard owner[64] = {};
            bool used[64] = {};
            Bitboard sub = 0;
            // The body runs before the test because the empty subset is both the first case and
            // the value that ends the loop. An empty mask, as on a corner, still gets its one
            // pass.
            do {
                const Bitboard expected = reference(kind, s, sub);
                const int index = lineIndex(kind, s, sub);
                ASSERT_GE(index, 0);
                ASSERT_LT(index, 64);
                // Sharing an index is allowed when the attack sets are equal, and cannot be
                // avoided: a mask of seven squares has 128 subsets for 64 slots. On the rank from
                // a1, blockers b1 and b1 with h1 both give just b1.
                if (used[index]) {
                    ASSERT_EQ(owner[index], expected) << "collision " << kind << " " << s;
                }
                used[index] = true;
                owner[index] = expected;

                // Adds the slider's own square and random squares off the line, none of which may
                // change the index.
                const Bitboard noisy = sub | bit(s) | (rng() & ~mask);
                EXPECT_EQ(lineIndex(kind, s, noisy), index);
                EXPECT_EQ(setOf(lineList(kind, s, sub)), expected);
                EXPECT_EQ(lineAttacks(kind, s, sub), expected);
                // Steps to the next subset of mask: the subtraction borrows through the bits
                // outside the mask, and the AND clears them again. For mask 1010 in binary, sub
                // runs 0000, 0010, 1000, 1010 and back to 0000.
                sub = (sub - mask) & mask;
            } while (sub);
            // Slots no occupancy reaches hold the empty list.
            for (int index = 0; index < 64; index++) {
                expectWellFormed(LineList[kind][s][index]);
                if (!used[index]) {
                    EXPECT_EQ(LineList[kind][s][index][0], 0);
                }
                // The bitboard table and the list table must agree in every slot, reached or not.
                EXPECT_EQ(LineAttacks[kind][s][index], setOf(LineList[kind][s][index]));
            }
        }
    }
}

TEST_F(Attacks, RandomOccupanciesMatchTheReference) {
    std::mt19937_64 rng(77);
    for (int n = 0; n < 20000; n++) {
        Bitboard occ = rng();
        // Varies how full the board is: about 32 occupied squares on average from one random word,
        // 16 from two ANDed together and 8 from three. Sparse boards let the sliders run further.
        if (n % 3 == 1) occ &= rng();
        if (n % 3 == 2) occ &= rng() & rng();
        const int s = int(rng() % 64);
        for (int kind = 0; kind < 4; kind++) {
            const Bitboard expected = reference(kind, s, occ);
            ASSERT_EQ(lineAttacks(kind, s, occ), expected) << kind << " " << s << " " << occ;
            const int8_t* list = lineList(kind, s, occ);
            // setOf would hide a square listed twice, so the count is compared as well.
            ASSERT_EQ(list[0], popcount(expected));
            ASSERT_EQ(setOf(list), expected);
        }
        EXPECT_EQ(bishopAttacks(s, occ), reference(Diagonal, s, occ) | reference(AntiDiagonal, s, occ));
        EXPECT_EQ(rookAttacks(s, occ), reference(File, s, occ) | reference(Rank, s, occ));
    }
}

TEST_F(Attacks, LineListExamples) {
    struct Row {
        int kind;
        const char* square;
        const char* occupied;
        const char* expected;  // in list order
    };
    const Row rows[] = {
        {Rank, "a1", "h1", "b1 c1 d1 e1 f1 g1 h1"},
        {Rank, "a1", "h1 b1", "b1"},
        {Rank, "a1", "a1 a2 c3 h8", "b1 c1 d1 e1 f1 g1 h1"},  // sq itself and off-line squares
        {Diagonal, "d4", "", "a1 b2 c3 e5 f6 g7 h8"},
        {Diagonal, "d4", "d5 e4 c5 e3", "a1 b2 c3 e5 f6 g7 h8"},
        {Diagonal, "d4", "b2 f6", "b2 c3 e5 f6"},
        {AntiDiagonal, "d4", "", "a7 b6 c5 e3 f2 g1"},
        {File, "e4", "e2 e3 e7", "e3 e5 e6 e7"},
        {AntiDiagonal, "a1", "", ""},
        {AntiDiagonal, "h8", "g7 b2", ""},
        {Diagonal, "h1", "", ""},
        {Diagonal, "a8", "b7", ""},
    };
    for (const Row& row : rows) {
        const int8_t* list = lineList(row.kind, sq(row.square), squares(row.occupied));
        Bitboard expectedSet = squares(row.expected);
        // This must be fatal: with equal counts, the loop below takes exactly as many squares from
        // expectedSet as it holds.
        ASSERT_EQ(list[0], popcount(expectedSet)) << row.square << " " << row.occupied;
        // popLowest hands out squares in ascending order, so this checks the order of the list and
        // not just its contents. It also empties expectedSet, which is why the set is built again
        // for the next check.
        for (int i = 1; i <= list[0]; i++) EXPECT_EQ(list[i], popLowest(expectedSet));
        EXPECT_EQ(lineAttacks(row.kind, sq(row.square), squares(row.occupied)), squares(row.expected));
    }
}

TEST_F(Attacks, LeapersAndLinesMatchTheirGeometry) {
    for (int a = 0; a < 64; a++) {
        Bitboard knight = 0, king = 0, diagonal = 0, orthogonal = 0;
        for (int b = 0; b < 64; b++) {
            const int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
            // The product is 2 only for steps of one and two, which is the knight's move.
            if (df * dr == 2) knight |= bit(b);
            if (df <= 1 && dr <= 1 && a != b) king |= bit(b);
            // The square itself passes this test and the next one with both distances 0, so the
            // line tables contain their own square, unlike LineMask.
            if (df == dr) diagonal |= bit(b);
            if (df == 0 || dr == 0) orthogonal |= bit(b);
        }
        EXPECT_EQ(KnightAttacks[a], knight) << a;
        EXPECT_EQ(KingAttacks[a], king) << a;
        EXPECT_EQ(DiagonalLines[a], diagonal) << a;
        EXPECT_EQ(OrthogonalLines[a], orthogonal) << a;
        EXPECT_EQ(QueenLines[a], diagonal | orthogonal) << a;
    }
}

TEST_F(Attacks, BetweenExamples) {
    struct Row {
        const char *a, *b, *expected;
    };
    // Neighbours, equal squares and squares on no common line all expect the empty set. h1 and a2
    // have consecutive numbers, 7 and 8, yet share no line.
    const Row rows[] = {
        {"e4", "e5", ""},
        {"e4", "f5", ""},
        {"e4", "e4", ""},
        {"a1", "b3", ""},
        {"a1", "h7", ""},
        {"h1", "a2", ""},
        {"a1", "h8", "b2 c3 d4 e5 f6 g7"},
        {"a1", "a8", "a2 a3 a4 a5 a6 a7"},
        {"h1", "a8", "g2 f3 e4 d5 c6 b7"},
        {"c4", "f4", "d4 e4"},
        {"g7", "d4", "f6 e5"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Between[sq(row.a)][sq(row.b)], squares(row.expected)) << row.a << row.b;
        EXPECT_EQ(Between[sq(row.b)][sq(row.a)], squares(row.expected)) << row.b << row.a;
    }
}

// Between a and b is what a slider on a sees towards b when b is occupied, minus b itself.
TEST_F(Attacks, BetweenAgreesWithTheSliderWalk) {
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            Bitboard expected = 0;
            // Two different squares share at most one kind of line, so at most one pass assigns.
            // Each walk ends on the other square, and the intersection drops both ends: c4 sees a4
            // b4 d4 e4 f4, f4 sees c4 d4 e4 g4 h4, and d4 e4 remain.
            for (int kind = 0; kind < 4; kind++)
                if (reference(kind, a, 0) & bit(b))
                    expected = reference(kind, a, bit(b)) & reference(kind, b, bit(a));
            ASSERT_EQ(Between[a][b], expected) << a << " " << b;
        }
}

TEST_F(Attacks, ThreeFilesExamples) {
    const Bitboard fileA = FileABits;
    EXPECT_EQ(ThreeFiles[A4], fileA | fileA << 1 | fileA << 2);
    // At the edge the band moves inward instead of shrinking, so the g and h files share f, g and
    // h, and each square gets 24 squares.
    EXPECT_EQ(ThreeFiles[G2], fileA << 5 | fileA << 6 | fileA << 7);
    EXPECT_EQ(ThreeFiles[H7], fileA << 5 | fileA << 6 | fileA << 7);
    EXPECT_EQ(ThreeFiles[D5], fileA << 2 | fileA << 3 | fileA << 4);
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(popcount(ThreeFiles[s]), 24);
        EXPECT_TRUE(ThreeFiles[s] & bit(s));
        // fileOf(s) used as a square is the first-rank square of that file, so this says the band
        // does not depend on the rank.
        EXPECT_EQ(ThreeFiles[s], ThreeFiles[fileOf(s)]);
    }
}

TEST_F(Attacks, AttackSpanExamples) {
    EXPECT_EQ(attackSpan[White][A2], squares("b3 b4 b5 b6 b7 b8"));
    EXPECT_EQ(attackSpan[Black][D4], squares("c3 c2 c1 e3 e2 e1"));
    EXPECT_EQ(attackSpan[White][H5], squares("g6 g7 g8"));
    // From the last rank in its direction a pawn has nothing ahead, so the span is empty.
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(attackSpan[White][makeSquare(f, 7)], 0u);
        EXPECT_EQ(attackSpan[Black][makeSquare(f, 0)], 0u);
    }
    // The squares of the neighbouring files strictly ahead, from the coordinates alone.
    for (int s = 0; s < 64; s++) {
        Bitboard ahead[2] = {};
        for (int t = 0; t < 64; t++) {
            // A difference of exactly 1 drops the own file and keeps the a and h files, 7 apart,
            // from counting as neighbours.
            if (std::abs(fileOf(t) - fileOf(s)) != 1) continue;
            if (rankOf(t) > rankOf(s)) ahead[White] |= bit(t);
            if (rankOf(t) < rankOf(s)) ahead[Black] |= bit(t);
        }
        EXPECT_EQ(attackSpan[White][s], ahead[White]) << s;
        EXPECT_EQ(attackSpan[Black][s], ahead[Black]) << s;
    }
}

TEST_F(Attacks, RelativeRanks) {
    EXPECT_EQ(RelativeRank[1][White], Rank1Bits);
    EXPECT_EQ(RelativeRank[8][White], Rank8Bits);
    EXPECT_EQ(RelativeRank[1][Black], Rank8Bits);
    EXPECT_EQ(RelativeRank[2][White], squares("a2 b2 c2 d2 e2 f2 g2 h2"));
    EXPECT_EQ(RelativeRank[2][Black], squares("a7 b7 c7 d7 e7 f7 g7 h7"));
    EXPECT_EQ(RelativeRank[4][Black], squares("a5 b5 c5 d5 e5 f5 g5 h5"));
    // The first index counts ranks from 1 to 8, so the mirrored rank is 9 - r: Black's second rank
    // is White's seventh.
    for (int r = 1; r <= 8; r++) {
        EXPECT_EQ(RelativeRank[r][Black], RelativeRank[9 - r][White]);
        EXPECT_EQ(popcount(RelativeRank[r][White]), 8);
    }
}

TEST_F(Attacks, PawnAttacks) {
    struct Row {
        int colour;
        const char *pawns, *expected;
    };
    const Row rows[] = {
        {White, "e4", "d5 f5"},
        {White, "a2", "b3"},
        {White, "h2", "g3"},
        {Black, "e5", "d4 f4"},
        {Black, "a7", "b6"},
        {Black, "h7", "g6"},
        {White, "a2 h2 b5", "b3 g3 a6 c6"},
        {Black, "a4 h4", "b3 g3"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(pawnAttacks(row.colour, squares(row.pawns)), squares(row.expected)) << row.pawns;
    // A set attacks the union of what its pawns attack one by one.
    std::mt19937_64 rng(5);
    for (int n = 0; n < 1000; n++) {
        // The constant clears the first and last ranks, so the step forward below stays on the
        // board for either colour. ANDing two random words leaves about a quarter of the other 48
        // squares, some 12 pawns.
        const Bitboard pawns = rng() & rng() & 0x00FFFFFFFFFFFF00ULL;
        for (int colour = 0; colour < 2; colour++) {
            Bitboard expected = 0;
            for (Bitboard b = pawns; b;) {
                const int s = popLowest(b);
                const int r = rankOf(s) + (colour == White ? 1 : -1);
                // The file tests keep a capture from wrapping round the board: a pawn on the a or
                // h file attacks one square only.
                if (fileOf(s) > 0) expected |= bit(makeSquare(fileOf(s) - 1, r));
                if (fileOf(s) < 7) expected |= bit(makeSquare(fileOf(s) + 1, r));
            }
            EXPECT_EQ(pawnAttacks(colour, pawns), expected);
        }
    }
}
