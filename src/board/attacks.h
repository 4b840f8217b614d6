// Attack tables: leaper attacks, the four lines through every square with their multiply-and-shift
// lookup, the bishop and rook lookups over both of a slider's lines at once, and the square sets
// the generators and the evaluation share. All are filled by initAttacks() at start-up
// (LineMultiplier, BishopMultiplier and RookMultiplier are fixed data) and read-only afterwards.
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
// One slider's lookup on one square. The mask holds the squares of its two lines whose occupancy
// can change what it attacks (the last square of each direction never can); the masked occupancy
// times the multiplier, shifted right by shift, indexes the square's slice of SliderAttacks, whose
// 1 << (64 - shift) slots hold the attack sets (0 in a slot no occupancy reaches).
struct alignas(32) SliderLookup {
    Bitboard mask;
    uint64_t multiplier;
    const Bitboard* attacks;
    int shift;
};
extern const uint64_t BishopMultiplier[64];
extern const uint64_t RookMultiplier[64];
extern SliderLookup BishopLookup[64];
extern SliderLookup RookLookup[64];
// One slot per subset of each mask: 5248 for the bishops' squares, then 102400 for the rooks'.
constexpr int SliderSlots = 5248 + 102400;
extern Bitboard SliderAttacks[SliderSlots];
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

// Slot of the occupancy in the lookup's slice: occupancy off the mask never changes it, and
// occupancies with different attack sets never share it.
inline int sliderIndex(const SliderLookup& lookup, Bitboard occ) {
    return int(((occ & lookup.mask) * lookup.multiplier) >> lookup.shift);
}

// The squares a bishop (a rook) on sq reaches: lineAttacks of its two lines together, in one
// lookup instead of two.
inline Bitboard bishopAttacks(int sq, Bitboard occ) {
    const SliderLookup& lookup = BishopLookup[sq];
    return lookup.attacks[sliderIndex(lookup, occ)];
}

inline Bitboard rookAttacks(int sq, Bitboard occ) {
    const SliderLookup& lookup = RookLookup[sq];
    return lookup.attacks[sliderIndex(lookup, occ)];
}

// One rank towards the colour's promotion rank.
inline Bitboard pawnStep(Bitboard b, int colour) { return colour == White ? b << 8 : b >> 8; }

// Every square a pawn of the set attacks, whatever stands on it. The pawns of the other colour
// that attack a square stand on pawnAttacks(colour, square) for a pawn of colour on it.
inline Bitboard pawnAttacks(int colour, Bitboard pawns) {
    return colour == White ? ((pawns << 9) & NotFileA) | ((pawns << 7) & NotFileH)
                           : ((pawns >> 7) & NotFileA) | ((pawns >> 9) & NotFileH);
}
