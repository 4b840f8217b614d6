// King and pawn versus king: a win/draw bit per placement, and the evaluation built on it.
#pragma once

#include <cstdint>

#include "board/position.h"

// The table's frame: the side with the pawn is "strong", its pawn moves down towards rank 1 and
// stands on files a-d, ranks 2-7. Bit number ((pawn index * 64 + strong king) * 64 + weak king)
// * 2 + m, pawn index = (rank - 1) * 4 + file, m = 1 when the strong side is to move; bit 0 of a
// byte is its least significant bit. A set bit means the strong side wins; impossible
// placements (two men on one square, kings adjacent, the side not to move in check) are 0.
constexpr int KpkPositions = 24 * 64 * 64 * 2;
constexpr int KpkBytes = KpkPositions / 8;

extern const uint8_t kpkBitbase[KpkBytes];  // committed output of tools/kpkgen

// Bit number of a placement already in the frame (pawn on files a-d, ranks 2-7).
inline int kpkIndex(int strongKing, int pawn, int weakKing, int strongToMove) {
    int pawnIndex = (rankOf(pawn) - 1) * 4 + fileOf(pawn);
    return ((pawnIndex * 64 + strongKing) * 64 + weakKing) * 2 + strongToMove;
}

// 1 when the strong side wins, 0 for a draw. Squares are in the frame, except that a pawn on
// files e-h is accepted and all three squares are mirrored onto files a-d. flag is 0 when the
// strong side is to move, 1 when the weak side is. A pawn on rank 1 or 8 reads as a draw.
int probeKPK(int strongKing, int pawn, int weakKing, int flag);

// Value of a position holding the two kings and one pawn, white's view, in centipawns: a win is
// 340 + 16 * (ranks between the pawn and its own side's first rank), so 356 on the pawn's
// starting rank and 436 one step from promotion; a draw is 3. Negated when black has the pawn.
int evalKPK(const Position& pos);
