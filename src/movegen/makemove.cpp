#include "movegen/makemove.h"

#include "board/display.h"
#include "board/invariants.h"
#include "board/move.h"
#include "board/phase.h"
#include "board/score_pair.h"
#include "board/zobrist.h"
#include "frame/error.h"
#include "frame/log.h"

namespace {

// The running sum of the men's values a make-move moves along, when its caller keeps one.
struct PsqUpdate {
    const PsqValues* values;
    ScorePair* sum;
};

// Adds the value of colour's man of kind on sq to the sum (sign +1) or takes it away (-1).
template <bool Psq>
inline void addValue(PsqUpdate psq, int colour, int kind, int sq, int sign) {
    if constexpr (Psq) {
        const ScorePair v = (*psq.values)[colour][kind][sq];
        *psq.sum = sign > 0 ? pairAdd(*psq.sum, v) : pairSub(*psq.sum, v);
    }
}

// Moves a piece of colour us and kind p from a to b in every board and, with Sums, in the keys
// (and with Psq in the running sum). A piece that stays where it is (a Chess960 castling rook
// already on its end square) changes nothing.
template <bool Sums, bool Psq>
inline void shiftPiece(Position& pos, int us, int p, int from, int to, PsqUpdate psq) {
    Bitboard both = bit(from) ^ bit(to);
    if constexpr (Sums) {
        pos.key ^= PieceKeys[us][p][to] ^ PieceKeys[us][p][from];
        pos.pawnkey ^= PawnKingKeys[us][p][to] ^ PawnKingKeys[us][p][from];
        if constexpr (Psq)
            *psq.sum = pairSub(pairAdd(*psq.sum, (*psq.values)[us][p][to]), (*psq.values)[us][p][from]);
    }
    pos.pieces[us][p] ^= both;
    pos.pieces[us][0] ^= both;
}

// The castling term of the key after the rights went from oldRights to pos.rights. A Chess960
// record first drops what is left of a side's rights once its last castling rook has gone (its
// king's square alone cannot castle), so that its unmarked squares are exactly its rights.
template <bool Sums, bool Chess960>
inline void updateCastleTerm(Position& pos, Bitboard oldRights) {
    if constexpr (Sums && !Chess960) {
        if ((pos.rights ^ oldRights) & CastleSquares) pos.key ^= castleTerm(oldRights) ^ castleTerm(pos.rights);
    }
    if constexpr (Sums && Chess960) {
        if (!((pos.rights ^ oldRights) & Chess960CastleSquares)) return;
        if (!(~pos.rights & Rank1Bits & pos.pieces[White][Rook])) pos.rights |= Rank1Bits;
        if (!(~pos.rights & Rank8Bits & pos.pieces[Black][Rook])) pos.rights |= Rank8Bits;
        pos.key ^= chess960CastleTerm((pos.rights ^ oldRights) & Chess960CastleSquares);
    }
}

[[noreturn]] void illegalMove(const Position& parent, Move move) {
    char text[6];
    moveText(move, text);
    writeLog("\n ILLEGAL MOVE IN SEARCH\n  move in question: %s", text);
    showBoard(parent);
    internalError("no piece of the side to move on the from-square");
}

// Copies parent into child and updates the boards for the move, and with Sums the keys and the
// phase (without them those fields keep the parent's values); with Psq also the running sum.
// Chess960 records (Chess960 true) castle from any king and rook files and key more squares.
template <bool Sums, bool Psq = false, bool Chess960 = false>
inline void playMove(const Position& parent, Position& child, Move move, PsqUpdate psq = {}) {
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

    shiftPiece<Sums, Psq>(child, us, p, from, to, psq);
    // The castling term is XORed out with the old rights and in with the new ones; most moves
    // touch no castling square, and then the term stays as it is.
    const Bitboard oldRights = child.rights;
    child.rights |= fromBit | bit(to);
    // A Chess960 king that moves takes its side's rights with it, rooks and all.
    if constexpr (Chess960 && Sums) {
        if (p == King) child.rights |= us == White ? Rank1Bits : Rank8Bits;
    }

    switch (kind) {
    case Castling: {
        if constexpr (Chess960 || !Sums) {
            // Both games (the boards alone are made alike, and perft makes them so). The king went
            // to `to` above: in a standard word its end square; in a Chess960 word its own rook's
            // square, from where it goes on to the g- or c-file and the rook beside it, each
            // perhaps ending where it began, or where the other began.
            const int kingTo = castlingKingTo(from, to);
            const int r1 = parent.chess960 ? to : castlingRookFrom(to), r2 = castlingRookTo(kingTo);
            if (kingTo != to) shiftPiece<Sums, Psq>(child, us, King, to, kingTo, psq);
            shiftPiece<Sums, Psq>(child, us, Rook, r1, r2, psq);
            child.rights |= bit(r1) | bit(r2) | bit(kingTo);
            updateCastleTerm<Sums, Chess960>(child, oldRights);
            child.ctm++;
            return;
        }
        const int r1 = castlingRookFrom(to), r2 = castlingRookTo(to);
        if constexpr (Sums) {
            child.key ^= PieceKeys[us][Rook][r2] ^ PieceKeys[us][Rook][r1];
            addValue<Psq>(psq, us, Rook, r2, 1);
            addValue<Psq>(psq, us, Rook, r1, -1);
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
        updateCastleTerm<Sums, Chess960>(child, oldRights);
        const int x = enPassantVictim(from, to);
        if constexpr (Sums) {
            child.key ^= PieceKeys[them][Pawn][x];
            child.pawnkey ^= PawnKingKeys[them][Pawn][x];
        }
        child.pieces[them][Pawn] ^= bit(x);
        child.pieces[them][0] ^= bit(x);
        if constexpr (Sums) addValue<Psq>(psq, them, Pawn, x, -1);
        child.ctm++;
        return;
    }
    case DoublePush: {
        updateCastleTerm<Sums, Chess960>(child, oldRights);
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
        updateCastleTerm<Sums, Chess960>(child, oldRights);
        const int q = promotionPiece(kind);
        if constexpr (Sums) {
            addValue<Psq>(psq, us, Pawn, to, -1);
            child.key ^= PieceKeys[us][Pawn][to] ^ PieceKeys[us][q][to];
            child.pawnkey ^= PawnKingKeys[us][Pawn][to];
            addValue<Psq>(psq, us, q, to, 1);
            child.phase += PhaseWeight[q];
        }
        child.pieces[us][Pawn] ^= bit(to);
        child.pieces[us][q] ^= bit(to);
        break;
    }
    default: updateCastleTerm<Sums, Chess960>(child, oldRights); break;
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
        addValue<Psq>(psq, them, k, to, -1);
        child.phase -= PhaseWeight[k];
    }
    child.pieces[them][k] ^= toBit;
    child.pieces[them][0] ^= toBit;
    child.captured = k;
    if constexpr (Sums) child.halfmoves = 0;
    child.ctm++;
}

}  // namespace

namespace {

// The checking build compares every record made with its from-scratch values.
inline void checkMade([[maybe_unused]] const Position& parent, [[maybe_unused]] const Position& child) {
#ifndef NDEBUG
    if (const char* fault = inconsistency(child)) {
        showBoard(parent);
        internalError(fault);
    }
#endif
}

// Chess960 records are made out of line, so that the standard game's make-move, inlined into the
// search, stays as it was.
template <bool Sums, bool Psq>
[[gnu::noinline]] void playChess960Move(const Position& parent, Position& child, Move move, PsqUpdate psq) {
    playMove<Sums, Psq, true>(parent, child, move, psq);
}

}  // namespace

int makeMove(const Position& parent, Position& child, Move move) {
    if (parent.chess960) [[unlikely]]
        playChess960Move<true, false>(parent, child, move, {});
    else playMove<true>(parent, child, move);
    checkMade(parent, child);
    return 1;
}

int makeMove(const Position& parent, Position& child, Move move, const PsqValues& values, ScorePair& psq) {
    if (parent.chess960) [[unlikely]]
        playChess960Move<true, true>(parent, child, move, {&values, &psq});
    else playMove<true, true>(parent, child, move, {&values, &psq});
    checkMade(parent, child);
    return 1;
}

void makeBoardMove(const Position& parent, Position& child, Move move) { playMove<false>(parent, child, move); }
