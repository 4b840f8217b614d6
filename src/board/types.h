// Basic numbering shared by every module: squares, colours, piece kinds, Bitboard, Move.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;   // bit n set = square n belongs to the set
using Move = uint32_t;       // see board/move.h for the layout
using ScorePair = uint64_t;  // two 31-bit lanes, see board/score_pair.h

// Squares: a1 = 0, b1 = 1, ... h1 = 7, a2 = 8, ... h8 = 63.
// clang-format off
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

enum Colour : int { White = 0, Black = 1 };

// Piece kinds. Kind 0 indexes a colour's occupancy in Position::pieces; a search through the
// kinds that finds nothing ends at NoPiece.
enum Kind : int { Occupied = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6, NoPiece = 7 };

// The four line kinds through a square, in the order the generators walk them.
enum LineKind : int { Diagonal = 0, AntiDiagonal = 1, File = 2, Rank = 3 };

constexpr int MaxPly = 128;    // killer slots, and the deepest ply a search node may reach
constexpr int MaxMoves = 256;  // room of every move list
constexpr int MaxPv = 64;      // words of a principal-variation buffer, the last always 0

constexpr Bitboard NotFileA = 0xFEFEFEFEFEFEFEFEULL;
constexpr Bitboard NotFileH = 0x7F7F7F7F7F7F7F7FULL;
constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard Rank1Bits = 0x00000000000000FFULL;
constexpr Bitboard Rank2Bits = 0x000000000000FF00ULL;
constexpr Bitboard Rank7Bits = 0x00FF000000000000ULL;
constexpr Bitboard Rank8Bits = 0xFF00000000000000ULL;

constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }
constexpr int fileOf(int sq) { return sq & 7; }
constexpr int rankOf(int sq) { return sq >> 3; }
constexpr int makeSquare(int file, int rank) { return rank * 8 + file; }

// Kind letters indexed by kind; index 7 would be past the piece kinds.
constexpr const char* WhiteLetters = "-PNBRQK";
constexpr const char* BlackLetters = "-pnbrqk";
