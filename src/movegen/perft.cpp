#include "movegen/perft.h"

#include <cinttypes>
#include <cstdio>

#include "board/attacks.h"
#include "board/check.h"
#include "board/move.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"

namespace {

// Pawn moves onto the squares of dests, each promotion four times over (queen, knight, rook,
// bishop), as the generators emit them.
inline int pawnMoveCount(Bitboard dests) {
    return popcount(dests & ~LastRanks) + 4 * popcount(dests & LastRanks);
}

// The moves of a colour's pawns that land on allowed: steps onto empty squares, double steps
// over an empty one, captures of enemy men (each direction on its own, since two pawns may take
// the same man). En passant is not among them.
inline int pawnCount(Bitboard pawns, int us, Bitboard empty, Bitboard enemies, Bitboard allowed) {
    const Bitboard one = pawnStep(pawns, us) & empty;
    const Bitboard two = pawnStep(one & RelativeRank[3][us], us) & empty;
    return pawnMoveCount(one & allowed) + popcount(two & allowed)
         + pawnMoveCount(pawnCaptureTargets(pawns, us, 0) & enemies & allowed)
         + pawnMoveCount(pawnCaptureTargets(pawns, us, 1) & enemies & allowed);
}

// Whether the en-passant capture from `from` leaves the king on ksq unattacked, tested on the
// board after it. Two pawns leave one rank at once, which no pin test sees (a rook behind them
// both), and the pawn taken may be the one giving check, so nothing short of the whole test does.
bool enPassantIsLegal(const Position& pos, int from, int to, int ksq) {
    const int us = sideToMove(pos);
    const Bitboard* enemy = pos.pieces[us ^ 1];
    const Bitboard taken = bit(enPassantVictim(from, to));
    const Bitboard occ = (occupancy(pos) ^ bit(from) ^ taken) | bit(to);
    return !(KnightAttacks[ksq] & enemy[Knight]) && !(pawnAttacks(us, bit(ksq)) & enemy[Pawn] & ~taken)
        && !(bishopAttacks(ksq, occ) & (enemy[Bishop] | enemy[Queen]))
        && !(rookAttacks(ksq, occ) & (enemy[Rook] | enemy[Queen])) && !(KingAttacks[ksq] & enemy[King]);
}

// Castling out of no check: the options the rights and the board allow whose king path is out of
// danger. Out of check the danger map agrees with the attack map on those squares: an attack that
// only the king's absence lets through would pass the king's own square, and so be a check.
template <bool Chess960>
int castlingCount(const Position& pos, int us, Bitboard danger) {
    CastlingOption options[2];
    const int count = castlingOptionsIn<Chess960>(pos, us, options);
    int n = 0;
    for (int i = 0; i < count; i++) n += !(danger & options[i].kingPath);
    return n;
}

template <bool Chess960>
int countLegal(const Position& pos);

// perft below the root: depth >= 1. The game (Chess960 or not) is the root's, for the whole tree.
template <bool Chess960>
uint64_t perftBelow(const Position& pos, int depth) {
    if (depth == 1) return uint64_t(countLegal<Chess960>(pos));
    Move list[MaxMoves];
    const int count = genAllMoves(pos, list);
    const int mover = sideToMove(pos);
    uint64_t total = 0;
    Position child;
    for (int i = 0; i < count; i++) {
        makeBoardMove(pos, child, list[i]);
        if (!kingAttacked(child, mover)) total += perftBelow<Chess960>(child, depth - 1);
    }
    return total;
}

uint64_t perftBelow(const Position& pos, int depth) {
    return pos.chess960 ? perftBelow<true>(pos, depth) : perftBelow<false>(pos, depth);
}

template <bool Chess960>
int countLegal(const Position& pos) {
    const int us = sideToMove(pos), them = us ^ 1;
    const Bitboard* own = pos.pieces[us];
    const Bitboard* enemy = pos.pieces[them];
    const Bitboard occ = own[Occupied] | enemy[Occupied];
    const int ksq = bitscan(own[King]);
    const Bitboard diagonalSliders = enemy[Bishop] | enemy[Queen];
    const Bitboard straightSliders = enemy[Rook] | enemy[Queen];

    // The king's steps. A slider's attack goes on through the king's square, so the king cannot
    // step back along the line it is checked on.
    const Bitboard withoutKing = occ ^ own[King];
    Bitboard danger = pawnAttacks(them, enemy[Pawn]) | KingAttacks[bitscan(enemy[King])];
    for (Bitboard b = enemy[Knight]; b;) danger |= KnightAttacks[popLowest(b)];
    for (Bitboard b = diagonalSliders; b;) danger |= bishopAttacks(popLowest(b), withoutKing);
    for (Bitboard b = straightSliders; b;) danger |= rookAttacks(popLowest(b), withoutKing);
    int count = popcount(KingAttacks[ksq] & ~own[Occupied] & ~danger);

    const Bitboard checkers = (KnightAttacks[ksq] & enemy[Knight]) | (pawnAttacks(us, own[King]) & enemy[Pawn])
                            | (bishopAttacks(ksq, occ) & diagonalSliders)
                            | (rookAttacks(ksq, occ) & straightSliders);
    if (checkers & (checkers - 1)) return count;  // double check: only the king moves
    // In check the other men may only take the checker or step between it and the king.
    const Bitboard allowed = checkers ? Between[ksq][bitscan(checkers)] | checkers : ~own[Occupied];
    const Bitboard empty = ~occ;

    // A man alone between its king and an enemy slider on their line is pinned: it may move only
    // along that line (up to the pinner, which it may take), and in check not at all, since the
    // check comes along another line and the pin line meets it only on the king's square.
    Bitboard pinned = 0;
    for (Bitboard pinners = (DiagonalLines[ksq] & diagonalSliders) | (OrthogonalLines[ksq] & straightSliders);
         pinners;) {
        const int s = popLowest(pinners);
        const Bitboard between = Between[ksq][s] & occ;
        if (!between || (between & (between - 1)) || !(between & own[Occupied])) continue;
        pinned |= between;
        if (checkers) continue;
        const int sq = bitscan(between);
        const Bitboard line = Between[ksq][s] | bit(s);
        switch (kindOn(pos, us, sq)) {
        case Pawn: count += pawnCount(between, us, empty, enemy[Occupied], line); break;
        case Bishop: count += popcount(bishopAttacks(sq, occ) & line); break;
        case Rook: count += popcount(rookAttacks(sq, occ) & line); break;
        case Queen: count += popcount((bishopAttacks(sq, occ) | rookAttacks(sq, occ)) & line); break;
        default: break;  // a pinned knight cannot stay on the line
        }
    }

    const Bitboard unpinned = ~pinned;
    for (Bitboard b = own[Knight] & unpinned; b;) count += popcount(KnightAttacks[popLowest(b)] & allowed);
    for (Bitboard b = (own[Bishop] | own[Queen]) & unpinned; b;)
        count += popcount(bishopAttacks(popLowest(b), occ) & allowed);
    for (Bitboard b = (own[Rook] | own[Queen]) & unpinned; b;)
        count += popcount(rookAttacks(popLowest(b), occ) & allowed);
    count += pawnCount(own[Pawn] & unpinned, us, empty, enemy[Occupied], allowed);

    if (pos.ep) {
        const int to = bitscan(pos.ep);
        for (Bitboard b = pawnAttacks(them, pos.ep) & own[Pawn]; b;)
            count += enPassantIsLegal(pos, popLowest(b), to, ksq) ? 1 : 0;
    }
    if (!checkers) count += castlingCount<Chess960>(pos, us, danger);
    return count;
}

}  // namespace

int countLegalMoves(const Position& pos) {
    return pos.chess960 ? countLegal<true>(pos) : countLegal<false>(pos);
}

uint64_t perft(const Position& pos, int depth) { return depth <= 0 ? 1 : perftBelow(pos, depth); }

uint64_t perftDivide(const Position& pos, int depth, void (*writeLine)(const char* line)) {
    char line[48];
    uint64_t total = depth <= 0 ? 1 : 0;
    if (depth > 0) {
        Move list[MaxMoves];
        const int count = genAllMoves(pos, list);
        const int mover = sideToMove(pos);
        Position child;
        for (int i = 0; i < count; i++) {
            makeBoardMove(pos, child, list[i]);
            if (kingAttacked(child, mover)) continue;
            const uint64_t below = depth > 1 ? perftBelow(child, depth - 1) : 1;
            char text[6];
            moveText(list[i], text);
            std::snprintf(line, sizeof line, "%s: %" PRIu64, text, below);
            writeLine(line);
            total += below;
        }
    }
    writeLine("");
    std::snprintf(line, sizeof line, "Nodes searched: %" PRIu64, total);
    writeLine(line);
    return total;
}
