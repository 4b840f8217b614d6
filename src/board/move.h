// The move word and its coordinate text.
//
//   bits  0-5   to-square
//   bits  6-11  from-square
//   bits 12-14  kind: 0 ordinary (captures carry no flag), 1 double push, 2 en passant,
//               3 castling (the king's move: to its end square, g or c, in standard chess;
//               onto its own rook in Chess960), 4 =Q, 5 =N, 6 =R, 7 =B (bit 14 = promotion)
//   bit  15     always 0
//   bits 16-31  ordering score, only while the move sits in a picker list
//
// 0 is the null move. Moves handed between modules are always the low 16 bits.
#pragma once

#include "board/types.h"

enum MoveKind : int {
    Ordinary = 0,
    DoublePush = 1,
    EnPassant = 2,
    Castling = 3,
    PromoQueen = 4,
    PromoKnight = 5,
    PromoRook = 6,
    PromoBishop = 7,
};

constexpr Move NullMove = 0;
constexpr Move WhiteShortCastle = 0x3106;  // e1g1
constexpr Move WhiteLongCastle = 0x3102;   // e1c1
constexpr Move BlackShortCastle = 0x3F3E;  // e8g8
constexpr Move BlackLongCastle = 0x3F3A;   // e8c8

constexpr Move makeMoveWord(int from, int to, int kind = Ordinary) {
    return Move(to | (from << 6) | (kind << 12));
}
constexpr int moveTo(Move m) { return int(m & 63); }
constexpr int moveFrom(Move m) { return int((m >> 6) & 63); }
constexpr int moveKind(Move m) { return int((m >> 12) & 7); }
constexpr bool isPromotion(Move m) { return (m & 0x4000) != 0; }
constexpr Move moveBits(Move m) { return m & 0xFFFF; }

// The rook of a standard castling move whose king goes to `to` (g1, c1, g8 or c8): the corner it
// leaves and the square beside the king it lands on (in both games).
constexpr int castlingRookFrom(int to) { return (to & 4) ? ((to & 0x3C) | 3) : (to & 0x3C); }
constexpr int castlingRookTo(int to) { return (to & 4) ? to - 1 : to + 1; }
// The king's end square of a castling word of either game: a `to` beyond the king on its h-file
// side (g, or the rook's square) castles short, to the g-file; any other long, to the c-file.
constexpr int castlingKingTo(int from, int to) { return (from & 56) | (to > from ? 6 : 2); }

// The square of the pawn an en-passant capture from `from` to `to` takes.
constexpr int enPassantVictim(int from, int to) { return (from & 0x38) | (to & 7); }

// Promotion kind (PromoQueen..PromoBishop) to the piece kind it makes.
constexpr int promotionPiece(int moveKind) {
    constexpr int piece[8] = {0, 0, 0, 0, Queen, Knight, Rook, Bishop};
    return piece[moveKind & 7];
}

// Coordinate text of a move ("e2e4", "e7e8q", "null") into a buffer of at least 6 characters.
void moveText(Move move, char* text);

// Text of a 0-terminated line (at most 64 moves), each move followed by one blank, into a buffer
// of at least 64 * 6 + 1 characters.
void pvToText(const Move* pv, char* text);
