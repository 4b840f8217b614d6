// Attack tables: leaper attacks, the four lines through every square with their multiply-and-shift
// lookup, and the square sets the generators and the evaluation share. All are filled by
// initAttacks() at start-up (LineMultiplier is fixed data) and read-only afterwards.
#pragma once

#include <cstdint>

#include "board/types.h"

extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
// [kind][sq]: the squares of that line through sq, edges included, sq itself excluded.
extern Bitboard LineMask[4][64];
extern const uint64_t LineMultiplier[4][64];
// [kind][sq][index]: SquareList (count byte 0..7, then the squares ascending) of the squares a
// slider on sq reaches along the line: in each direction up to and including the first occupied
// square, whatever its colour. Slots no occupancy reaches hold the empty list.
extern const int8_t* LineList[4][64][64];
extern Bitboard LineAttacks[4][64][64];  // the same squares as LineList, as a Bitboard
// Squares strictly between a and b on a common rank, file or diagonal; 0 when there is none.
extern Bitboard Between[64][64];
extern Bitboard DiagonalLines[64];    // both diagonals through sq, sq included
extern Bitboard OrthogonalLines[64];  // rank and file through sq, sq included
extern Bitboard QueenLines[64];
extern Bitboard RelativeRank[9][2];  // [r][colour]: rank r counted from that colour's side
// The squares of the neighbouring files (one on an edge file) strictly ahead of sq for colour.
extern Bitboard attackSpan[2][64];
// The file of sq and one on each side, shifted inward on the edge files: always three files.
extern Bitboard ThreeFiles[64];

// Fills the tables; start-up calls it before anything reads them. Later calls do nothing.
void initAttacks();

// Index 0..63 of the occupancy on one line through sq: occupancy of sq itself and of squares
// off the line never changes it, and occupancies with different attack sets never share it.
inline int lineIndex(int kind, int sq, Bitboard occ) {
    return int(((occ & LineMask[kind][sq]) * LineMultiplier[kind][sq]) >> 58);
}

inline const int8_t* lineList(int kind, int sq, Bitboard occ) {
    return LineList[kind][sq][lineIndex(kind, sq, occ)];
}

inline Bitboard lineAttacks(int kind, int sq, Bitboard occ) {
    return LineAttacks[kind][sq][lineIndex(kind, sq, occ)];
}

inline Bitboard bishopAttacks(int sq, Bitboard occ) {
    return lineAttacks(Diagonal, sq, occ) | lineAttacks(AntiDiagonal, sq, occ);
}

inline Bitboard rookAttacks(int sq, Bitboard occ) {
    return lineAttacks(File, sq, occ) | lineAttacks(Rank, sq, occ);
}

// One rank towards the colour's promotion rank.
inline Bitboard pawnStep(Bitboard b, int colour) { return colour == White ? b << 8 : b >> 8; }

// Every square a pawn of the set attacks, whatever stands on it. The pawns of the other colour
// that attack a square stand on pawnAttacks(colour, square) for a pawn of colour on it.
inline Bitboard pawnAttacks(int colour, Bitboard pawns) {
    return colour == White ? ((pawns << 9) & NotFileA) | ((pawns << 7) & NotFileH)
                           : ((pawns >> 7) & NotFileA) | ((pawns >> 9) & NotFileH);
}
