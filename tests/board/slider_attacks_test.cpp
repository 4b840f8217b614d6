#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "board/attacks.h"
#include "board/bits.h"

namespace {

class SliderLookups : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttacks(); }
};

struct Piece {
    const char* name;
    int first;  // the first of its two line kinds
    const SliderLookup* lookups;
    const uint64_t* multipliers;
    int steps[4][2];
};

const Piece Pieces[2] = {
    {"bishop", Diagonal, BishopLookup, BishopMultiplier, {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}}},
    {"rook", File, RookLookup, RookMultiplier, {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}},
};

// A plain walk over (file, rank) coordinates, written without the tables: each direction up to
// and including its first occupied square or the edge.
Bitboard walk(const Piece& piece, int sq, Bitboard occ) {
    Bitboard result = 0;
    for (const auto& step : piece.steps) {
        for (int f = fileOf(sq) + step[0], r = rankOf(sq) + step[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += step[0], r += step[1]) {
            result |= bit(makeSquare(f, r));
            if (occ & bit(makeSquare(f, r))) break;
        }
    }
    return result;
}

// The squares whose occupancy alone changes what the slider reaches on an otherwise empty board.
Bitboard relevantSquares(const Piece& piece, int sq) {
    Bitboard result = 0;
    for (int t = 0; t < 64; t++)
        if (walk(piece, sq, bit(t)) != walk(piece, sq, 0)) result |= bit(t);
    return result;
}

Bitboard lookUp(const Piece& piece, int sq, Bitboard occ) {
    return piece.first == Diagonal ? bishopAttacks(sq, occ) : rookAttacks(sq, occ);
}

// The two per-line lookups the single one replaces.
Bitboard byLines(const Piece& piece, int sq, Bitboard occ) {
    return lineAttacks(piece.first, sq, occ) | lineAttacks(piece.first + 1, sq, occ);
}

std::string readAll(FILE* file) {
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

}  // namespace

// The stored multipliers on their own, against masks found by brute force: every subset of a
// square's mask gets an index within the square's slots, and subsets with different attack sets
// never share one.
TEST(SliderMultipliers, SeparateEveryAttackSet) {
    for (const Piece& piece : Pieces) {
        long slots = 0;
        for (int sq = 0; sq < 64; sq++) {
            const Bitboard mask = relevantSquares(piece, sq);
            const int bits = popcount(mask);
            slots += 1L << bits;
            static Bitboard owner[4096];
            std::fill(owner, owner + (1 << bits), Bitboard(0));
            Bitboard sub = 0;
            do {
                const uint64_t index = (sub * piece.multipliers[sq]) >> (64 - bits);
                ASSERT_LT(index, uint64_t(1) << bits);
                const Bitboard expected = walk(piece, sq, sub);
                ASSERT_TRUE(owner[index] == 0 || owner[index] == expected)
                    << piece.name << " on " << sq << ": occupancy " << sub << " collides";
                owner[index] = expected;
                sub = (sub - mask) & mask;
            } while (sub);
        }
        EXPECT_EQ(slots, piece.first == Diagonal ? 5248 : 102400) << piece.name;
    }
}

// The lookup records: the brute-force mask, its slice one after the other in the shared table,
// and for every subset of every mask (with random squares off the mask, the slider's own square
// among them, set or not) exactly what the ray walk and the two line lookups give.
TEST_F(SliderLookups, EveryMaskSubsetGivesTheWalkAndTheLineLookups) {
    std::mt19937_64 rng(1917);
    const Bitboard* next = SliderAttacks;
    for (const Piece& piece : Pieces) {
        for (int sq = 0; sq < 64; sq++) {
            const SliderLookup& lookup = piece.lookups[sq];
            const Bitboard mask = relevantSquares(piece, sq);
            ASSERT_EQ(lookup.mask, mask) << piece.name << " on " << sq;
            ASSERT_EQ(lookup.shift, 64 - popcount(mask));
            ASSERT_EQ(lookup.attacks, next) << piece.name << " on " << sq;
            next += 1 << popcount(mask);
            Bitboard sub = 0;
            do {
                for (Bitboard occ : {sub, sub | (rng() & ~mask), sub | (rng() & rng() & ~mask)}) {
                    const Bitboard expected = walk(piece, sq, occ);
                    ASSERT_EQ(lookUp(piece, sq, occ), expected) << piece.name << " on " << sq << " " << occ;
                    ASSERT_EQ(byLines(piece, sq, occ), expected) << piece.name << " on " << sq << " " << occ;
                }
                sub = (sub - mask) & mask;
            } while (sub);
        }
    }
    EXPECT_EQ(next, SliderAttacks + SliderSlots);
}

// Whole boards as the search meets them, thin to crowded, on every square.
TEST_F(SliderLookups, RandomBoardsMatchTheWalk) {
    std::mt19937_64 rng(64);
    for (int n = 0; n < 4000; n++) {
        Bitboard occ = rng();
        for (int thin = n % 4; thin > 0; thin--) occ &= rng();
        for (int sq = 0; sq < 64; sq++)
            for (const Piece& piece : Pieces) {
                const Bitboard expected = walk(piece, sq, occ);
                ASSERT_EQ(lookUp(piece, sq, occ), expected) << piece.name << " on " << sq << " " << occ;
                ASSERT_EQ(byLines(piece, sq, occ), expected) << piece.name << " on " << sq << " " << occ;
            }
    }
}

// The multiplier file in the tree is exactly what the search tool prints (its generator starts
// from a fixed value, so reruns give the same file).
TEST(SliderMultipliers, FileIsTheToolsOutput) {
    const std::string tool = std::string(OSTREL_TOOLS_DIR) + "/find_magics";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "find_magics not built";
    FILE* pipe = popen((tool + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const std::string printed = readAll(pipe);
    ASSERT_EQ(pclose(pipe), 0);
    FILE* source = std::fopen(OSTREL_SOURCE_DIR "/src/board/slider_multipliers.cpp", "r");
    ASSERT_NE(source, nullptr);
    const std::string stored = readAll(source);
    std::fclose(source);
    EXPECT_EQ(printed, stored);
}
