#include "eval/kpk.h"

int probeKPK(int strongKing, int pawn, int weakKing, int flag) {
    if (fileOf(pawn) >= 4) {
        strongKing ^= 7;
        pawn ^= 7;
        weakKing ^= 7;
    }
    // A pawn on a back rank has no bit; only a position the FEN reader let through can hold one.
    if (rankOf(pawn) == 0 || rankOf(pawn) == 7) return 0;
    int index = kpkIndex(strongKing, pawn, weakKing, 1 - flag);
    return (kpkBitbase[index >> 3] >> (index & 7)) & 1;
}

int evalKPK(const Position& pos) {
    int whiteKing = kingSquare(pos, White);
    int blackKing = kingSquare(pos, Black);
    int toMove = sideToMove(pos);
    if (pos.pieces[White][Pawn]) {
        // Turn the board upside down so that the white pawn runs towards rank 1.
        int pawn = bitscan(pos.pieces[White][Pawn]);
        int flag = toMove == White ? 0 : 1;
        if (probeKPK(whiteKing ^ 56, pawn ^ 56, blackKing ^ 56, flag)) return 340 + 16 * rankOf(pawn);
        return 3;
    }
    int pawn = bitscan(pos.pieces[Black][Pawn]);
    int flag = toMove == Black ? 0 : 1;
    if (probeKPK(blackKing, pawn, whiteKing, flag)) return -(340 + 16 * (7 - rankOf(pawn)));
    return -3;
}
