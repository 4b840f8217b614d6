#include <gtest/gtest.h>

#include <random>

#include "board/bits.h"

TEST(Bits, BitscanEdges) {
    EXPECT_EQ(bitscan(bit(A1)), 0);
    EXPECT_EQ(bitscan(bit(H8)), 63);
    EXPECT_EQ(bitscan(0x8000000000000001ULL), 0);
    EXPECT_EQ(bitscanFolded(bit(A1)), 0);
    EXPECT_EQ(bitscanFolded(bit(H8)), 63);
    EXPECT_EQ(bitscanFolded(0x8000000000000001ULL), 0);
    // The empty set scans as h8 both ways (a kingless record must not read anything undefined).
    EXPECT_EQ(bitscan(0), 63);
    EXPECT_EQ(bitscanFolded(0), 63);
}

TEST(Bits, PopcountEdges) {
    EXPECT_EQ(popcount(0), 0);
    EXPECT_EQ(popcount(~Bitboard(0)), 64);
    EXPECT_EQ(popcountParallel(0), 0);
    EXPECT_EQ(popcountParallel(~Bitboard(0)), 64);
}

// The instructions must agree with the folded-multiplication scan and the parallel count on
// every single bit, every prefix and a spread of random words of every density.
TEST(Bits, InstructionsAgreeWithTableMethods) {
    for (int i = 0; i < 64; i++) {
        Bitboard single = bit(i);
        Bitboard upper = ~Bitboard(0) << i;
        EXPECT_EQ(bitscan(single), bitscanFolded(single)) << i;
        EXPECT_EQ(bitscan(upper), bitscanFolded(upper)) << i;
        EXPECT_EQ(popcount(upper), popcountParallel(upper)) << i;
    }
    std::mt19937_64 rng(12345);
    for (int n = 0; n < 100000; n++) {
        Bitboard b = rng();
        if (n % 3 == 1) b &= rng();
        if (n % 3 == 2) b &= rng() & rng();
        EXPECT_EQ(popcount(b), popcountParallel(b));
        if (b) {
            EXPECT_EQ(bitscan(b), bitscanFolded(b));
        }
    }
}
