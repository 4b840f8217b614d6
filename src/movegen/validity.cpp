/*
 * Checks a stored move word against the position without building a move list; only castling is
 * compared with generated moves. Cheap tests of the word come first, then the two squares, then
 * the moving piece's reach. Outside castling, nothing here tests whether the own king is left
 * attacked.
 */
#include "movegen/validity.h"

#include "board/attacks.h"
#include "movegen/generate.h"

int moveIsValid(const Position& pos, Move move) {
    if (move == 0 || move > 0x7FFF) return 0;
    int kind = moveKind(move);
    if (kind == EnPassant) return 0;
    int us = sideToMove(pos);
    if (kind == Castling) {
        Move castles[2];
        int n = genCastling(pos, us, castles);
        return (n > 0 && castles[0] == move) || (n > 1 && castles[1] == move);
    }

    int from = moveFrom(move), to = moveTo(move);
    const Bitboard* mine = pos.pieces[us];
    Bitboard own = mine[0], enemy = pos.pieces[us ^ 1][0], occ = own | enemy;
    Bitboard f = bit(from), t = bit(to);
    if (!(own & f) || (own & t)) return 0;

    if (mine[Pawn] & f) {
        Bitboard ahead = pawnStep(f, us);
        bool reaches;
        int wanted;  // the kind a generator gives this pawn move
        if (t & enemy) {
            reaches = (pawnAttacks(us, f) & t) != 0;
            wanted = Ordinary;
        } else if (ahead & occ) {
            return 0;
        } else if (t == ahead) {
            reaches = true;
            wanted = Ordinary;
        } else {
            // t is empty here, as own and enemy targets were dealt with above; e2e4 with e3
            // occupied has already returned 0.
            Bitboard twoAhead = pawnStep(ahead, us);
            reaches = (f & RelativeRank[2][us]) && t == twoAhead;  // twoAhead is on the board
            wanted = DoublePush;
        }
        if (!reaches) return 0;
        // Here `wanted` is not consulted: an Ordinary push or capture onto the last rank is
        // refused.
        if (t & LastRanks) return isPromotion(move);
        return kind == wanted;
    }

    // Every other piece moves with the Ordinary kind only.
    if (kind != Ordinary) return 0;
    if (mine[Knight] & f) return (KnightAttacks[from] & t) != 0;
    if (mine[King] & f) return (KingAttacks[from] & t) != 0;
    Bitboard lines = (mine[Bishop] & f) ? DiagonalLines[from]
                   : (mine[Rook] & f)   ? OrthogonalLines[from]
                                        : QueenLines[from];
    // An enemy piece on t does not block: a1a4 fails only for a piece on a2 or a3.
    return (lines & t) && !(Between[from][to] & occ);
}
