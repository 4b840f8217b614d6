// Small helpers shared by the exchange and tactics tests: positions from FEN, squares and moves
// from coordinate text, and the colour mirror of a position.
#pragma once

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"

inline Position loadFen(const char* fen) {
    Position pos{};
    int error = readFen(pos, fen);
    EXPECT_EQ(error, 0) << fen;
    return pos;
}

inline int squareOf(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }

// "e2e4" to a move word (from- and to-square only, which is all these functions read).
inline Move moveOf(const char* text) { return makeMoveWord(squareOf(text), squareOf(text + 2)); }

inline int mirrorSquare(int sq) { return sq ^ 56; }

inline Move mirrorMove(Move move) {
    return makeMoveWord(mirrorSquare(moveFrom(move)), mirrorSquare(moveTo(move)), moveKind(move));
}

// The same position with the colours swapped and the board turned upside down; the ply counter
// grows by one so that the other colour is to move and a non-zero counter stays non-zero.
inline Position mirrored(const Position& pos) {
    Position m = pos;
    for (int c = White; c <= Black; c++)
        for (int k = Occupied; k <= King; k++) m.pieces[c ^ 1][k] = __builtin_bswap64(pos.pieces[c][k]);
    m.ctm = pos.ctm + 1;
    m.ep = __builtin_bswap64(pos.ep);
    m.last = pos.last ? mirrorMove(pos.last) : 0;
    return m;
}
