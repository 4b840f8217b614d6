#include "board/check.h"

#include "board/attacks.h"

Bitboard attacksOf(const Position& pos, int colour) {
    const Bitboard* own = pos.pieces[colour];
    const Bitboard all = occupancy(pos);
    Bitboard attacked = pawnAttacks(colour, own[Pawn]);
    Bitboard steps = 0;
    for (Bitboard b = own[Knight]; b;) steps |= KnightAttacks[popLowest(b)];
    for (Bitboard b = own[King]; b;) steps |= KingAttacks[popLowest(b)];
    attacked |= steps & ~own[Occupied];
    // The squares of the sliders' line lists, taken in their Bitboard form: the same slot of
    // LineAttacks holds exactly those squares, and OR-ing one word beats walking the bytes.
    for (Bitboard b = own[Bishop] | own[Queen]; b;) attacked |= bishopAttacks(popLowest(b), all);
    for (Bitboard b = own[Rook] | own[Queen]; b;) attacked |= rookAttacks(popLowest(b), all);
    return attacked;
}

int inCheck(const Position& pos, int colour) {
    return int((attacksOf(pos, colour ^ 1) >> kingSquare(pos, colour)) & 1);
}

int kingAttacked(const Position& pos, int colour) {
    const int k = kingSquare(pos, colour);
    const Bitboard* enemy = pos.pieces[colour ^ 1];
    if (KnightAttacks[k] & enemy[Knight]) return 1;
    // The enemy pawns that capture onto k stand where a pawn of colour on k would capture.
    if (pawnAttacks(colour, bit(k)) & enemy[Pawn]) return 1;
    // A slider attacks k when it is the first piece on one of k's lines: the line lookup from k
    // answers that for all of them at once.
    const Bitboard all = occupancy(pos);
    const Bitboard diagonal = (enemy[Bishop] | enemy[Queen]) & DiagonalLines[k];
    if (diagonal && (bishopAttacks(k, all) & diagonal)) return 1;
    const Bitboard straight = (enemy[Rook] | enemy[Queen]) & OrthogonalLines[k];
    if (straight && (rookAttacks(k, all) & straight)) return 1;
    return (KingAttacks[k] & enemy[King]) != 0;
}

Bitboard checkersOf(const Position& pos) {
    const int us = sideToMove(pos), k = kingSquare(pos, us);
    const Bitboard* enemy = pos.pieces[us ^ 1];
    const Bitboard all = occupancy(pos);
    return (KnightAttacks[k] & enemy[Knight]) | (pawnAttacks(us, bit(k)) & enemy[Pawn])
         | (bishopAttacks(k, all) & (enemy[Bishop] | enemy[Queen]))
         | (rookAttacks(k, all) & (enemy[Rook] | enemy[Queen]));
}
