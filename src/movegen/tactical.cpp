#include "movegen/tactical.h"

#include "board/attacks.h"
#include "movegen/generate.h"

namespace {

// Files b to g of ranks 2 to 7: a king there may uncover a check in any direction.
constexpr Bitboard InnerSquares = 0x007E7E7E7E7E7E00ULL;

// All ones when sq is in `zone`, else zero: picks between two target masks without a branch.
inline Bitboard memberMask(Bitboard zone, int sq) { return Bitboard(0) - ((zone >> sq) & 1); }

// Pawn captures of both directions onto enemy pieces and the en-passant square, =Q only.
int pawnCapturesQueen(const Position& pos, int us, Move* list, int n) {
    Bitboard pawns = pos.pieces[us][Pawn];
    Bitboard targets = pos.pieces[us ^ 1][0] | pos.ep;
    for (int dir = 0; dir < 2; dir++)
        n = emitPawnTargets(pawnCaptureTargets(pawns, us, dir) & targets, pawnCaptureDelta(us, dir), pos.ep,
                            false, list, n);
    return n;
}

// Pawn steps onto the last rank as queen promotions.
int pushPromotionsQueen(const Position& pos, int us, Move* list, int n) {
    Bitboard dests = pawnStep(pos.pieces[us][Pawn] & RelativeRank[7][us], us) & ~occupancy(pos);
    return emitPromotions(dests, us == White ? 8 : -8, false, list, n);
}

// Moves of the pieces on `from` squares to `target`, kept when nothing stands in between.
int slidersOnto(Bitboard pieces, int target, Bitboard occ, Move* list, int n) {
    while (pieces) {
        int from = popLowest(pieces);
        list[n] = makeMoveWord(from, target);
        n += int((Between[target][from] & occ) == 0);
    }
    return n;
}

// Moves of each slider of `pieces` to every square of `targets` on its lines (lines[from]: the
// lines through from, DiagonalLines or OrthogonalLines), kept when nothing stands in between.
int slidersInto(Bitboard pieces, const Bitboard* lines, Bitboard targets, Bitboard occ, Move* list, int n) {
    while (pieces) {
        const int from = popLowest(pieces);
        for (Bitboard d = lines[from] & targets; d;) {
            const int to = popLowest(d);
            list[n] = makeMoveWord(from, to);
            n += int((Between[from][to] & occ) == 0);
        }
    }
    return n;
}

// The moves of sliders that are either discovery candidates (standing in `zone`: anywhere their
// two line kinds first..first + 1 reach an empty square) or reach `targets` (captures and check
// squares), line by line.
int sliderChecks(Bitboard pieces, int first, Bitboard zone, Bitboard targets, Bitboard occ, Move* list, int n) {
    const Bitboard empty = ~occ;
    while (pieces) {
        const int from = popLowest(pieces);
        const Bitboard allowed = (empty & memberMask(zone, from)) | targets;
        n = lineMoves(first, from, occ, allowed, list, n);
        n = lineMoves(first + 1, from, occ, allowed, list, n);
    }
    return n;
}

}  // namespace

int genCaptures(const Position& pos, Move* list) {
    int us = sideToMove(pos), them = us ^ 1;
    Bitboard enemy = pos.pieces[them][0], occ = occupancy(pos);
    const Bitboard* mine = pos.pieces[us];

    int n = pawnCapturesQueen(pos, us, list, 0);
    n = pushPromotionsQueen(pos, us, list, n);

    for (Bitboard b = mine[Knight]; b;) {
        int from = popLowest(b);
        for (Bitboard d = KnightAttacks[from] & enemy; d;) list[n++] = makeMoveWord(from, popLowest(d));
    }
    for (Bitboard b = mine[Bishop] | mine[Queen]; b;) {
        int from = popLowest(b);
        n = lineCaptures(Diagonal, from, occ, enemy, list, n);
        n = lineCaptures(AntiDiagonal, from, occ, enemy, list, n);
    }
    for (Bitboard b = mine[Rook] | mine[Queen]; b;) {
        int from = popLowest(b);
        n = lineCaptures(File, from, occ, enemy, list, n);
        n = lineCaptures(Rank, from, occ, enemy, list, n);
    }
    for (Bitboard b = mine[King]; b;) {
        int from = popLowest(b);
        for (Bitboard d = KingAttacks[from] & enemy; d;) list[n++] = makeMoveWord(from, popLowest(d));
    }
    return n;
}

// A check square of a kind is one from which that piece would attack the enemy king on an empty
// board. A discovery candidate is a piece standing on a line of the enemy king with an own slider
// of the other line type (or, for pawns, knights and the king, of either type) also on a line of
// the king: such a piece goes everywhere it can, since moving it may open the line.
int genCapturesChecks(const Position& pos, Move* list) {
    int us = sideToMove(pos), them = us ^ 1;
    const Bitboard* mine = pos.pieces[us];
    Bitboard own = mine[0], enemy = pos.pieces[them][0];
    Bitboard occ = own | enemy, empty = ~occ;
    int k = kingSquare(pos, them);
    int delta = us == White ? 8 : -8;

    Bitboard diagonalAligned = (mine[Bishop] | mine[Queen]) & DiagonalLines[k];
    Bitboard orthogonalAligned = (mine[Rook] | mine[Queen]) & OrthogonalLines[k];
    Bitboard anyAligned = Bitboard(0) - Bitboard((diagonalAligned | orthogonalAligned) != 0);
    Bitboard leaperZone = QueenLines[k] & anyAligned;  // candidate pawns and knights
    Bitboard bishopZone = orthogonalAligned ? OrthogonalLines[k] : 0;
    Bitboard rookZone = diagonalAligned ? DiagonalLines[k] : 0;
    Bitboard kingZone = InnerSquares & anyAligned;

    // 1. Captures by pawns.
    int n = pawnCapturesQueen(pos, us, list, 0);

    // 2. Pawn steps onto a pawn check square.
    Bitboard pawns = mine[Pawn] & ~RelativeRank[7][us];
    Bitboard pawnChecks = pawnAttacks(them, bit(k)) & empty;
    n = emitPawnMoves(pawnStep(pawns, us) & pawnChecks, delta, 0, list, n);
    Bitboard once = pawnStep(pawns & RelativeRank[2][us], us) & empty;
    for (Bitboard d = pawnStep(once, us) & pawnChecks; d;) {
        int to = popLowest(d);
        list[n++] = makeMoveWord(to - 2 * delta, to, DoublePush);
    }

    // 3. Any step of a pawn that may uncover a check.
    if (anyAligned) {
        Bitboard candidates = pawns & leaperZone;
        n = emitPawnMoves(pawnStep(candidates, us) & empty, delta, 0, list, n);
        once = pawnStep(candidates & RelativeRank[2][us], us) & empty;
        for (Bitboard d = pawnStep(once, us) & empty; d;) {
            int to = popLowest(d);
            list[n++] = makeMoveWord(to - 2 * delta, to, DoublePush);
        }
    }

    // 4. Promotions by a step.
    n = pushPromotionsQueen(pos, us, list, n);

    // 5. Knights.
    Bitboard knightTargets = enemy | (KnightAttacks[k] & empty);
    for (Bitboard b = mine[Knight]; b;) {
        int from = popLowest(b);
        Bitboard candidate = memberMask(leaperZone, from);
        Bitboard dests = KnightAttacks[from] & ((~own & candidate) | (knightTargets & ~candidate));
        while (dests) list[n++] = makeMoveWord(from, popLowest(dests));
    }

    // 6. Queens, bishops, rooks, walking their lines.
    Bitboard queenTargets = enemy | (QueenLines[k] & empty);
    for (Bitboard b = mine[Queen]; b;) {
        int from = popLowest(b);
        for (int line = Diagonal; line <= Rank; line++) n = lineMoves(line, from, occ, queenTargets, list, n);
    }
    n = sliderChecks(mine[Bishop], Diagonal, bishopZone, enemy | (DiagonalLines[k] & empty), occ, list, n);
    n = sliderChecks(mine[Rook], File, rookZone, enemy | (OrthogonalLines[k] & empty), occ, list, n);

    // 7. King: a candidate goes anywhere; otherwise captures, plus steps next to the enemy king,
    // which the legality test throws out again.
    Bitboard kingTargets = enemy | (KingAttacks[k] & ~own);
    for (Bitboard b = mine[King]; b;) {
        int from = popLowest(b);
        Bitboard candidate = memberMask(kingZone, from);
        Bitboard dests = KingAttacks[from] & ((~own & candidate) | (kingTargets & ~candidate));
        while (dests) list[n++] = makeMoveWord(from, popLowest(dests));
    }
    return n;
}

// The checking knight is found on the board rather than taken from `last`: in every position the
// search reaches the two agree (only a knight that just moved can give a knight check), and a root
// read from a FEN gets the right answer as well.
int genEvasions(const Position& pos, Move* list) {
    int us = sideToMove(pos), them = us ^ 1;
    const Bitboard* theirs = pos.pieces[them];
    Bitboard occ = occupancy(pos);
    int k = kingSquare(pos, us);

    int n = 0;
    for (Bitboard d = KingAttacks[k] & ~pos.pieces[us][0]; d;) list[n++] = makeMoveWord(k, popLowest(d));

    Bitboard knights = theirs[Knight] & KnightAttacks[k];
    if (knights) return n + genCapturesOf(pos, list + n, bitscan(knights));

    Bitboard pawns = theirs[Pawn] & pawnAttacks(us, bit(k));
    if (pawns) {
        n += genCapturesOf(pos, list + n, bitscan(pawns));
        if (pos.ep) n += genEnPassant(pos, list + n);
        return n;
    }

    for (Bitboard b = (theirs[Bishop] | theirs[Queen]) & DiagonalLines[k]; b;) {
        int s = popLowest(b);
        Bitboard between = Between[k][s];
        if (between & occ) continue;
        n += genCapturesOf(pos, list + n, s);
        n += genInterpositions(pos, list + n, between);
    }
    for (Bitboard b = (theirs[Rook] | theirs[Queen]) & OrthogonalLines[k]; b;) {
        int s = popLowest(b);
        Bitboard between = Between[k][s];
        if (between & occ) continue;
        n += genCapturesOf(pos, list + n, s);
        n += genInterpositions(pos, list + n, between);
    }
    return n;
}

int genCapturesOf(const Position& pos, Move* list, int target) {
    int us = sideToMove(pos);
    const Bitboard* mine = pos.pieces[us];
    Bitboard occ = occupancy(pos);
    Bitboard t = bit(target);
    int n = 0;

    Move promotion = Move((t & LastRanks) != 0) << 14;  // kind PromoQueen onto the last rank
    for (Bitboard b = mine[Pawn] & pawnAttacks(us ^ 1, t); b;)
        list[n++] = makeMoveWord(popLowest(b), target) | promotion;
    for (Bitboard b = mine[Knight] & KnightAttacks[target]; b;) list[n++] = makeMoveWord(popLowest(b), target);
    for (Bitboard b = mine[King] & KingAttacks[target]; b;) list[n++] = makeMoveWord(popLowest(b), target);
    n = slidersOnto((mine[Bishop] | mine[Queen]) & DiagonalLines[target], target, occ, list, n);
    n = slidersOnto((mine[Rook] | mine[Queen]) & OrthogonalLines[target], target, occ, list, n);
    return n;
}

int genInterpositions(const Position& pos, Move* list, Bitboard targets) {
    int us = sideToMove(pos);
    const Bitboard* mine = pos.pieces[us];
    Bitboard occ = occupancy(pos);
    targets &= ~occ;
    int delta = us == White ? 8 : -8;

    int n = emitPawnTargets(pawnStep(mine[Pawn], us) & targets, delta, 0, false, list, 0);
    Bitboard once = pawnStep(mine[Pawn] & RelativeRank[2][us], us) & ~occ;
    for (Bitboard d = pawnStep(once, us) & targets; d;) {
        int to = popLowest(d);
        list[n++] = makeMoveWord(to - 2 * delta, to, DoublePush);
    }
    for (Bitboard b = mine[Knight]; b;) {
        int from = popLowest(b);
        for (Bitboard d = KnightAttacks[from] & targets; d;) list[n++] = makeMoveWord(from, popLowest(d));
    }
    n = slidersInto(mine[Bishop] | mine[Queen], DiagonalLines, targets, occ, list, n);
    return slidersInto(mine[Rook] | mine[Queen], OrthogonalLines, targets, occ, list, n);
}

int genEnPassant(const Position& pos, Move* list) {
    if (!pos.ep) return 0;
    int us = sideToMove(pos);
    int e = bitscan(pos.ep);
    int n = 0;
    for (Bitboard b = pos.pieces[us][Pawn] & pawnAttacks(us ^ 1, pos.ep); b;)
        list[n++] = makeMoveWord(popLowest(b), e, EnPassant);
    return n;
}
