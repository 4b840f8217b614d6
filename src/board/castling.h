// Castling in both games: which rooks still castle, and the squares a castling move needs.
//
// Both games end a castling move alike: the king on the g- or c-file, the rook beside it on the
// f- or d-file. Standard chess starts it from e1/e8 with the corner rooks; Chess960 from any
// king and rook placement of the first rank, where the king or the rook may already stand on its
// end square, or each on the other's. The squares every placement needs are fixed data, made
// here by the compiler, so no position carries them.
#pragma once

#include "board/bits.h"
#include "board/position.h"

// What castling needs beyond its rights, by the files of king and rook on white's first rank
// (black's are the same sets moved up 56 squares).
struct CastlingPath {
    Bitboard empty;   // the squares king and rook cross or land on, but for their own two
    Bitboard king;    // the squares the king stands on, crosses and lands on: none attacked
    Bitboard shield;  // a rook on the b-file covers c1 from a1: an enemy rook or queen there bars it
};

namespace castling_detail {

// The squares of white's first rank from file a to file b, both included, in either order.
constexpr Bitboard rankSpan(int a, int b) {
    const int low = a < b ? a : b, high = a < b ? b : a;
    return ((Bitboard(2) << high) - 1) & ~((Bitboard(1) << low) - 1);
}

constexpr CastlingPath pathFor(int kingFile, int rookFile) {
    const bool kingSide = rookFile > kingFile;
    const int kingTo = kingSide ? 6 : 2, rookTo = kingSide ? 5 : 3;
    const Bitboard own = bit(kingFile) | bit(rookFile);
    return {(rankSpan(kingFile, kingTo) | rankSpan(rookFile, rookTo)) & ~own, rankSpan(kingFile, kingTo),
            !kingSide && rookFile == 1 ? bit(A1) : 0};
}

struct PathTable {
    CastlingPath path[8][8];
};

constexpr PathTable makePathTable() {
    PathTable t{};
    for (int king = 0; king < 8; king++)
        for (int rook = 0; rook < 8; rook++) t.path[king][rook] = pathFor(king, rook);
    return t;
}

}  // namespace castling_detail

// [king's file][rook's file]; entries with both on one file are never read.
inline constexpr castling_detail::PathTable CastlingPaths = castling_detail::makePathTable();

// colour's castling rooks in a Chess960 record: its rooks unmarked on its first rank, with its
// king unmarked there too; 0 when there are none. (A standard record's rights are read on their
// six fixed squares alone.)
inline Bitboard castlingRooks(const Position& pos, int colour) {
    const Bitboard unmarked = ~pos.rights & (colour == White ? Rank1Bits : Rank8Bits);
    return (pos.pieces[colour][King] & unmarked) ? pos.pieces[colour][Rook] & unmarked : 0;
}

// Of a set of rooks on the king's rank, those on its short side (towards the h-file) and those on
// its long side.
inline Bitboard shortSide(Bitboard rooks, Bitboard king) { return rooks & ~(2 * king - 1); }
inline Bitboard longSide(Bitboard rooks, Bitboard king) { return rooks & (king - 1); }
