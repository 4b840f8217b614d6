// The position record: a plain fixed-size value, copied whole to make a move (copy-make).
#pragma once

#include "board/bits.h"
#include "board/types.h"

struct Position {
    int32_t ctm;            // ply counter; the low bit is the side to move
    int32_t incheck;        // 1 when the side to move is in check
    Bitboard pieces[2][7];  // [colour][0] occupancy of the colour, [colour][kind] its pieces
    Bitboard rights;        // castling: marked squares; a right stands while its king's and rook's are not
    Bitboard ep;            // en-passant target square as a one-bit set, or 0
    uint64_t key;           // full Zobrist key
    uint64_t pawnkey;       // Zobrist key over pawns and kings
    int32_t phase;          // bishop 1, rook 2, queen 6 summed over both colours (board/phase.h)
    Move last;              // the move that produced this record; 0 for null move / FEN root
    int32_t moved;          // kind of the piece that made `last`
    int32_t captured;       // kind captured on the to-square by `last` (0 for en passant)
    const Position* prev;   // record this one was made from; null for a FEN root
    // The FEN's two counters, kept by makeMove: the half-moves since the last capture or pawn
    // move (the fifty-move rule's clock; a null move raises it too) and the number of the move
    // being played, raised after each of black's. readFen holds both to FenCounterLimit, which
    // leaves room for the longest game and a search on top.
    uint16_t halfmoves;
    uint16_t movenumber;
    // Castling as Chess960 has it (readFen sets it from UCI_Chess960, every move keeps it): king
    // and rooks on any files of the first rank (board/castling.h), the rights keyed by the rooks'
    // files, a castling word written king takes own rook ("e1h1"). It fills the record's padding.
    bool chess960;
};

inline int sideToMove(const Position& pos) { return pos.ctm & 1; }
inline Bitboard occupancy(const Position& pos) { return pos.pieces[White][0] | pos.pieces[Black][0]; }
inline int kingSquare(const Position& pos, int colour) { return bitscan(pos.pieces[colour][King]); }

// Kind of colour's piece on sq, NoPiece when there is none.
inline int kindOn(const Position& pos, int colour, int sq) {
    // At most one kind holds the square, so the sum of each kind times its bit is that kind, or 0
    // when the square is empty; no branch for the processor to guess.
    const Bitboard* p = pos.pieces[colour];
    const int k = int((p[Pawn] >> sq) & 1) * Pawn + int((p[Knight] >> sq) & 1) * Knight
                + int((p[Bishop] >> sq) & 1) * Bishop + int((p[Rook] >> sq) & 1) * Rook
                + int((p[Queen] >> sq) & 1) * Queen + int((p[King] >> sq) & 1) * King;
    return k ? k : NoPiece;
}
