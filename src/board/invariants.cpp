/*
 * Tests a position record against its own boards and returns the first fault found as a string
 * literal, or null. inconsistency checks the boards before recomputing the keys and phase, so a
 * board fault is named ahead of the sums it would upset. positionFault runs it first, then adds
 * the rules of legal play. Nothing here changes the record.
 */
#include "board/invariants.h"

#include "board/castling.h"
#include "board/check.h"
#include "board/phase.h"
#include "board/zobrist.h"

namespace {

// A Chess960 record's unmarked squares are its rights: on each first rank none, or the unmoved
// king with one or two castling rooks, one on each side of it at most.
const char* castlingFault(const Position& pos) {
    if (!pos.chess960) return nullptr;
    for (int colour = White; colour <= Black; colour++) {
        // Rights are stored inverted, so a rank with all eight squares marked has none left and is
        // skipped.
        const Bitboard unmarked = ~pos.rights & (colour == White ? Rank1Bits : Rank8Bits);
        if (!unmarked) continue;
        const Bitboard* own = pos.pieces[colour];
        const Bitboard rooks = castlingRooks(pos, colour);
        // An unmarked king without a castling rook would pass the equality, hence the separate
        // test for no rooks.
        if (unmarked != (rooks | own[King]) || !rooks) return "castling squares without their king and rooks";
        if (popcount(shortSide(rooks, own[King])) > 1 || popcount(longSide(rooks, own[King])) > 1)
            return "two castling rooks on one side of the king";
    }
    return nullptr;
}

}  // namespace

const char* inconsistency(const Position& pos) {
    Bitboard seen = 0;
    for (int colour = White; colour <= Black; colour++) {
        Bitboard all = 0;
        for (int kind = Pawn; kind <= King; kind++) {
            // seen carries over from white to black, so overlaps between the colours are caught
            // too.
            if (pos.pieces[colour][kind] & seen) return "two pieces on one square";
            seen |= pos.pieces[colour][kind];
            all |= pos.pieces[colour][kind];
        }
        if (all != pos.pieces[colour][Occupied]) return "occupancy is not the union of the pieces";
    }
    if (const char* why = castlingFault(pos)) return why;
    if (pos.key != computeKey(pos)) return "key differs from its from-scratch value";
    if (pos.pawnkey != computePawnKey(pos)) return "pawn key differs from its from-scratch value";
    if (phaseOf(pos) != pos.phase) return "phase differs from its from-scratch value";
    return nullptr;
}

const char* positionFault(const Position& pos) {
    if (const char* why = inconsistency(pos)) return why;
    for (int colour = White; colour <= Black; colour++) {
        if (popcount(pos.pieces[colour][King]) != 1) return "not one king";
        if (pos.pieces[colour][Pawn] & (Rank1Bits | Rank8Bits)) return "pawn on a back rank";
    }
    const int us = sideToMove(pos);
    if (inCheck(pos, us ^ 1)) return "the side not to move is in check";
    // Both sides are reduced to booleans, so any non-zero result counts as check.
    if ((pos.incheck != 0) != (inCheck(pos, us) != 0)) return "check flag is wrong";
    // With white to move, black's pawn went from rank 7 to 5 and crossed rank 6 (squares 40-47);
    // with black to move it is rank 3 (16-23).
    const Bitboard epRank = us == White ? 0x0000FF0000000000ULL : 0x0000000000FF0000ULL;
    if (pos.ep && (popcount(pos.ep) != 1 || !(pos.ep & epRank))) return "en-passant square off its rank";
    return nullptr;
}
