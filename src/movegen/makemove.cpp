#include "movegen/makemove.h"

#include "board/display.h"
#include "board/invariants.h"
#include "board/move.h"
#include "board/psq.h"
#include "board/score_pair.h"
#include "board/zobrist.h"
#include "frame/error.h"
#include "frame/log.h"

namespace {

// Moves a piece of colour us and kind p from a to b in every board and, with Sums, in the keys
// and the material-and-square sum.
template <bool Sums>
inline void shiftPiece(Position& pos, int us, int p, int from, int to) {
    Bitboard both = bit(from) | bit(to);
    if constexpr (Sums) {
        pos.key ^= PieceKeys[us][p][to] ^ PieceKeys[us][p][from];
        pos.pawnkey ^= PawnKingKeys[us][p][to] ^ PawnKingKeys[us][p][from];
        pos.psq = pairSub(pairAdd(pos.psq, psqTable[us][p][to]), psqTable[us][p][from]);
    }
    pos.pieces[us][p] ^= both;
    pos.pieces[us][0] ^= both;
}

template <bool Sums>
inline void updateCastleTerm(Position& pos, Bitboard oldRights) {
    if constexpr (Sums) {
        if ((pos.rights ^ oldRights) & CastleSquares) pos.key ^= castleTerm(oldRights) ^ castleTerm(pos.rights);
    }
}

[[noreturn]] void illegalMove(const Position& parent, Move move) {
    char text[6];
    moveText(move, text);
    writeLog("\n ILLEGAL MOVE IN SEARCH\n  move in question: %s", text);
    showBoard(parent);
    internalError("no piece of the side to move on the from-square");
}

// Copies parent into child and updates the boards for the move, and with Sums the keys, the
// material-and-square sum and the phase; without them those fields keep the parent's values.
template <bool Sums>
inline void playMove(const Position& parent, Position& child, Move move) {
    const int us = parent.ctm & 1, them = us ^ 1;
    const int from = moveFrom(move), to = moveTo(move), kind = int(move >> 12);

    child = parent;
    child.prev = &parent;
    child.captured = 0;
    child.moved = 0;
    child.last = move;

    if (child.ep) {
        if constexpr (Sums) child.key ^= PieceKeys[1][0][bitscan(child.ep)];
        child.ep = 0;
    }
    if constexpr (Sums) {
        child.key ^= PieceKeys[0][0][us] ^ PieceKeys[0][0][them];
        child.movenumber = uint16_t(parent.movenumber + us);
    }

    if (move == NullMove) {
        if constexpr (Sums) child.halfmoves = uint16_t(parent.halfmoves + 1);
        child.ctm++;
        child.incheck = 0;
        return;
    }

    const Bitboard fromBit = bit(from);
    const int p = kindOn(parent, us, from);
    if (p == NoPiece) illegalMove(parent, move);
    child.moved = p;
    // The clock goes up, or back to 0 for a pawn move (without a branch: the mask is all ones
    // for any other piece); a capture sets it to 0 below.
    if constexpr (Sums) child.halfmoves = uint16_t((parent.halfmoves + 1) & -int(p != Pawn));

    shiftPiece<Sums>(child, us, p, from, to);
    // The castling term is XORed out with the old rights and in with the new ones; most moves
    // touch no castling square, and then the term stays as it is.
    const Bitboard oldRights = child.rights;
    child.rights |= fromBit | bit(to);

    switch (kind) {
    case Castling: {
        const int r2 = (from + to) / 2;
        const int r1 = (to & 4) ? ((to & 0x3C) | 3) : (to & 0x3C);
        if constexpr (Sums) {
            child.key ^= PieceKeys[us][Rook][r2] ^ PieceKeys[us][Rook][r1];
            child.psq = pairSub(pairAdd(child.psq, psqTable[us][Rook][r2]), psqTable[us][Rook][r1]);
        }
        const Bitboard rookBits = bit(r1) | bit(r2);
        child.pieces[us][Rook] ^= rookBits;
        child.pieces[us][0] ^= rookBits;
        child.rights |= rookBits;
        if constexpr (Sums) child.key ^= castleTerm(oldRights) ^ castleTerm(child.rights);
        child.ctm++;
        return;
    }
    case EnPassant: {
        updateCastleTerm<Sums>(child, oldRights);
        const int x = (from & 0x38) | (to & 7);
        if constexpr (Sums) {
            child.key ^= PieceKeys[them][Pawn][x];
            child.pawnkey ^= PawnKingKeys[them][Pawn][x];
        }
        child.pieces[them][Pawn] ^= bit(x);
        child.pieces[them][0] ^= bit(x);
        if constexpr (Sums) child.psq = pairSub(child.psq, psqTable[them][Pawn][x]);
        child.ctm++;
        return;
    }
    case DoublePush: {
        updateCastleTerm<Sums>(child, oldRights);
        if (neighbourSquares(bit(to)) & parent.pieces[them][Pawn]) {
            const int e = (from + to) / 2;
            child.ep = bit(e);
            if constexpr (Sums) child.key ^= PieceKeys[1][0][e];
        }
        child.ctm++;
        return;
    }
    case PromoQueen:
    case PromoKnight:
    case PromoRook:
    case PromoBishop: {
        updateCastleTerm<Sums>(child, oldRights);
        const int q = promotionPiece(kind);
        if constexpr (Sums) {
            child.psq = pairSub(child.psq, psqTable[us][Pawn][to]);
            child.key ^= PieceKeys[us][Pawn][to] ^ PieceKeys[us][q][to];
            child.pawnkey ^= PawnKingKeys[us][Pawn][to];
        }
        child.pieces[us][Pawn] ^= bit(to);
        child.pieces[us][q] ^= bit(to);
        if constexpr (Sums) {
            child.psq = pairAdd(child.psq, psqTable[us][q][to]);
            child.phase += PhaseWeight[q];
        }
        break;
    }
    default: updateCastleTerm<Sums>(child, oldRights); break;
    }

    // Capture test.
    const Bitboard toBit = bit(to);
    if (!(parent.pieces[them][0] & toBit)) {
        child.ctm++;
        return;
    }
    const int k = kindOn(parent, them, to);
    if (k >= King) {
        if (k == NoPiece) internalError("enemy occupancy and piece boards disagree");
        writeLog("ERROR: king capture here\n");
    }
    if constexpr (Sums) {
        child.key ^= PieceKeys[them][k][to];
        child.pawnkey ^= PawnKingKeys[them][k][to];
        child.psq = pairSub(child.psq, psqTable[them][k][to]);
        child.phase -= PhaseWeight[k];
    }
    child.pieces[them][k] ^= toBit;
    child.pieces[them][0] ^= toBit;
    child.captured = k;
    if constexpr (Sums) child.halfmoves = 0;
    child.ctm++;
}

}  // namespace

int makeMove(const Position& parent, Position& child, Move move) {
    playMove<true>(parent, child, move);
#ifndef NDEBUG
    if (const char* fault = inconsistency(child)) {
        showBoard(parent);
        internalError(fault);
    }
#endif
    return 1;
}

void makeBoardMove(const Position& parent, Position& child, Move move) { playMove<false>(parent, child, move); }
