#include "search/tactics.h"

#include "board/attacks.h"
#include "board/check.h"
#include "board/move.h"
#include "movegen/see.h"

namespace {

// Whether a piece of `kind` and `colour` on sq attacks target, sliders blocked by occ.
inline int attacksFrom(int kind, int colour, int sq, int target, Bitboard occ) {
    Bitboard t = bit(target);
    switch (kind) {
    case Pawn: return (pawnAttacks(colour, bit(sq)) & t) != 0;
    case Knight: return (KnightAttacks[sq] & t) != 0;
    case King: return (KingAttacks[sq] & t) != 0;
    case Bishop: return (DiagonalLines[sq] & t) != 0 && (Between[sq][target] & occ) == 0;
    case Rook: return (OrthogonalLines[sq] & t) != 0 && (Between[sq][target] & occ) == 0;
    case Queen: return (QueenLines[sq] & t) != 0 && (Between[sq][target] & occ) == 0;
    default: return 0;
    }
}

// Pieces of `targets` that a slider on sq reaches along `lines` with nothing in between.
inline Bitboard clearLineTargets(Bitboard lines, Bitboard targets, int sq, Bitboard occ) {
    Bitboard found = 0;
    for (Bitboard b = lines & targets; b;) {
        int s = popLowest(b);
        if ((Between[sq][s] & occ) == 0) found |= bit(s);
    }
    return found;
}

// 1 when some capture from `from` onto a square of `victims` wins material for the side that
// made the last move.
inline int winsCapture(const Position& pos, int from, Bitboard victims) {
    while (victims) {
        int s = popLowest(victims);
        if (see(pos, makeMoveWord(from, s), 1) > 0) return 1;
    }
    return 0;
}

}  // namespace

int givesCheck(const Position& pos, Move move) {
    const int us = sideToMove(pos);
    const int kind = kindOn(pos, us, moveFrom(move));
    return attacksFrom(kind, us, moveTo(move), kingSquare(pos, us ^ 1), occupancy(pos));
}

int threatExchange(const Position& pos, Move move, int sideFlag) {
    return exchangeValue(pos, move, sideFlag, ThreatValue);
}

// What an enemy pawn one step from promotion counts as, whatever else is attacked.
constexpr int PromotionThreat = 15;

int threatLevel(const Position& pos) {
    const int us = sideToMove(pos);
    const int them = us ^ 1;
    if (pos.pieces[them][Pawn] & (them == White ? Rank7Bits : Rank2Bits)) return PromotionThreat;

    // Kinds from the queen down, each with the loss beyond which the smaller kinds are skipped.
    // A piece no enemy piece attacks loses nothing, and needs no exchange worked out.
    constexpr int Order[5] = {Queen, Rook, Bishop, Knight, Pawn};
    constexpr int Enough[5] = {-4, -3, -2, -1, -9999};
    const Bitboard attacked = attacksOf(pos, them);
    int worst = 0;
    for (int i = 0; i < 5; i++) {
        for (Bitboard b = pos.pieces[us][Order[i]] & attacked; b;) {
            int sq = popLowest(b);
            int loss = threatExchange(pos, makeMoveWord(sq, sq), 0);
            if (loss < worst) worst = loss;
        }
        if (worst < Enough[i]) break;
    }
    return -worst;
}

int moveThreatens(const Position& pos) {
    if (pos.last == 0 || pos.ctm == 0) return 0;
    const int victim = sideToMove(pos);
    const int mover = victim ^ 1;
    const int t = moveTo(pos.last);
    const Bitboard* v = pos.pieces[victim];
    const Bitboard occ = occupancy(pos);

    switch (kindOn(pos, mover, t)) {
    case Pawn: return (pawnAttacks(mover, bit(t)) & (v[0] & ~v[Pawn])) ? 2 : 0;
    case Knight:
        if (KnightAttacks[t] & (v[Queen] | v[Rook])) return 2;
        return winsCapture(pos, t, KnightAttacks[t] & (v[Bishop] | v[Pawn]));
    case Bishop:
        if (clearLineTargets(DiagonalLines[t], v[Queen] | v[Rook], t, occ)) return 2;
        return winsCapture(pos, t, clearLineTargets(DiagonalLines[t], v[Knight] | v[Pawn], t, occ));
    case Rook:
        if (clearLineTargets(OrthogonalLines[t], v[Queen], t, occ)) return 2;
        return winsCapture(pos, t,
                           clearLineTargets(OrthogonalLines[t], v[Knight] | v[Pawn] | v[Bishop], t, occ));
    case Queen: return winsCapture(pos, t, clearLineTargets(QueenLines[t], v[0] & ~v[Queen], t, occ));
    default: return 0;
    }
}

int threatConnected(const Position& pos, int side, Move last, Move threat) {
    if (threat == 0) return 0;
    const int threatFrom = moveFrom(threat);
    const int threatTo = moveTo(threat);
    if (threatFrom == moveTo(last)) return 1;
    if (threatTo == moveFrom(last)) return 1;
    const Bitboard* p = pos.pieces[side];
    if (((p[Bishop] | p[Rook] | p[Queen]) & bit(threatFrom))
        && (Between[threatFrom][threatTo] & bit(moveFrom(last))))
        return 1;
    if (pos.prev == nullptr) return 0;
    return pieceAttacks(*pos.prev, sideToMove(pos), moveTo(last), threatTo);
}

int pieceAttacks(const Position& pos, int side, int square, int target) {
    return attacksFrom(kindOn(pos, side, square), side, square, target, occupancy(pos));
}
