// Zobrist keys: the random tables and the from-scratch signatures of a position.
#pragma once

#include <cstdint>

#include "board/position.h"

// [colour][kind][square]. Kinds 1..6 hold the piece keys. The kind-0 slots carry the other terms
// of the full key: [0][0][0] white to move, [0][0][1] black to move, [1][0][sq] the en-passant
// square sq. The remaining kind-0 slots and every kind-7 slot are filled but never read.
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

// The full key from scratch: side to move, every piece, castling term, en-passant square.
uint64_t computeKey(const Position& pos);
// The pawn-and-king key from scratch: pawns and kings of both colours, nothing else.
uint64_t computePawnKey(const Position& pos);
