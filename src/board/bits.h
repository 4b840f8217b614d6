// Bit utilities: lowest-set-bit scan and population count of a Bitboard.
#pragma once

#include <bit>
#include <cassert>

#include "board/types.h"

// Index 0..63 of the lowest set bit; 63 for the empty set, as the folded-multiplication method
// gives (a king missing from a broken record scans as h8 rather than as anything undefined).
inline int bitscan(Bitboard b) { return std::countr_zero(b | (Bitboard(1) << 63)); }

// Number of set bits, 0..64.
inline int popcount(Bitboard b) { return std::popcount(b); }

// Removes and returns the lowest set bit's index; b must not be empty.
inline int popLowest(Bitboard& b) {
    assert(b != 0);
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}

// The table-driven forms the engine was first written with. They give the same results as the
// instructions above for every input and serve the tests as an independent oracle.
int bitscanFolded(Bitboard b);
int popcountParallel(Bitboard b);

// Every square north of a member on its file joins the set (north = towards rank 8).
inline Bitboard northFill(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

// Every square south of a member on its file joins the set (south = towards rank 1).
inline Bitboard southFill(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}

// The squares directly beside the members on their rank (one file to each side).
inline Bitboard neighbourSquares(Bitboard b) { return ((b << 1) & NotFileA) | ((b >> 1) & NotFileH); }
