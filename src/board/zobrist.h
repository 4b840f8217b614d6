// Zobrist keys: the random tables and the from-scratch signatures of a position.
#pragma once

#include <cstdint>

#include "board/bits.h"
#include "board/position.h"

// [colour][kind][square]. Kinds 1..6 hold the piece keys. The kind-0 slots carry the other terms
// of the full key: [0][0][0] white to move, [0][0][1] black to move, [1][0][sq] the en-passant
// square sq. [0][7][sq] keys a Chess960 castling square sq of the first or last rank (below). The
// remaining kind-0 slots and the other kind-7 slots are filled but never read.
extern uint64_t PieceKeys[2][8][64];
// Same indexing; only pawns (kind 1) and kings (kind 6) are non-zero, so make-move can apply one
// XOR update to pawnkey for every piece that moves or is captured.
extern uint64_t PawnKingKeys[2][8][64];

// Multiplier of the castling term.
constexpr uint64_t CastleMultiplier = 290837401;  // 0x1155D399
// The squares of rights that the castling term reads: a1, e1, h1, a8, e8, h8.
constexpr Bitboard CastleSquares = 0x9100000000000091ULL;

// Fills both tables from the generator initialised with 1027; called once at start-up, before
// any position is read. The same tables come out on every run.
void initKeys();

// The 32-bit Mersenne Twister (MT19937) behind the tables. A draw made before seedRand starts
// from the reference starting value 5489.
void seedRand(uint32_t value);
uint32_t rand32();

// Castling term of the full key: non-zero only for the king-rook pairs whose two squares are
// both marked in rights (a1 for a1+e1, h1 for e1+h1, a8 for a8+e8, h8 for e8+h8), times the
// multiplier, low 64 bits.
inline uint64_t castleTerm(Bitboard rights) {
    Bitboard m = rights & CastleSquares;
    Bitboard t = ((m >> 4) | (m << 3)) & m;
    return t * CastleMultiplier;
}

// A Chess960 record keys its rights without that term: each unmarked square of the first and
// last ranks (a castling king's or rook's, board/castling.h) adds its own key, so that the rights
// are keyed by their rooks' files, and every set of rights has a key of its own.
constexpr Bitboard Chess960CastleSquares = Rank1Bits | Rank8Bits;

// The XOR of the keys of the squares given (all of them Chess960CastleSquares).
inline uint64_t chess960CastleTerm(Bitboard squares) {
    uint64_t term = 0;
    while (squares) term ^= PieceKeys[0][NoPiece][popLowest(squares)];
    return term;
}

// The full key from scratch: side to move, every piece, castling term (in Chess960 the keys of the
// unmarked castling squares), en-passant square.
uint64_t computeKey(const Position& pos);
// The pawn-and-king key from scratch: pawns and kings of both colours, nothing else.
uint64_t computePawnKey(const Position& pos);
