// Forsyth-Edwards Notation: reading a position from FEN text and writing its shortened form.
#pragma once

#include "board/position.h"

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

constexpr int FenTextLimit = 254;  // characters of a FEN text that are read, the rest is cut off
constexpr int FenBufferSize = 78;  // room writeFen needs: 71 placement + " w - -" + terminator
// Room writeFullFen needs: 71 placement, " w KQkq e3 ", two counters of at most 5 digits and a
// blank between them, the terminator.
constexpr int FullFenBufferSize = 96;
// The largest half-move clock and move number readFen takes; a larger one is held to it.
constexpr int FenCounterLimit = 30000;

// Why readFen refused a text; fenErrorText names each in a few words.
enum class FenError : int {
    None = 0,
    KingCount,        // not exactly one king per side
    TooManyMen,       // more than 16 men of one side
    TooManyPromoted,  // more promoted pieces than the side's missing pawns
    PawnOnBackRank,   // a pawn on the first or last rank
    OpponentInCheck,  // the side not to move is in check
    BadSideToMove,    // the side-to-move field is missing or neither "w" nor "b"
    BadPlacement,     // not eight ranks of eight squares, or a character no placement has
};

// Reads the placement, side to move, castling, en-passant, half-move clock and move number
// fields of text (at most FenTextLimit characters; the empty text is the start position) into
// pos, a complete record: the boards, ctm, incheck, rights, ep, key, pawnkey, phase, last,
// halfmoves and movenumber are set, prev is null and every other field is 0. A missing counter,
// or one that does not start with a digit, reads as clock 0 and move 1 (GUIs send FENs without
// them); the clock is not in any key. Returns 0 when the position was accepted; otherwise a FenError
// code, and pos is unchanged. A missing or bad side-to-move field is also reported on standard
// error ("Error in ctm for fen ...").
// Rights survive only where king and rook stand at home; an en-passant field survives only
// where the pushed pawn stands on its destination with the two squares it crossed empty.
// With chess960 the record castles as Chess960 does (Position::chess960) and the castling field
// is read as Shredder-FEN and X-FEN are: a file letter for each castling rook ("HAha", capitals for
// white), or K, Q, k, q for the outermost rook on that side of the king; a letter that names no
// rook of its colour on its first rank, or whose king is not on that rank, is dropped, and so is a
// second one for a side that has its rook. Without it only KQkq are read, for the king on e1/e8
// and the corner rooks.
int readFen(Position& pos, const char* text, bool chess960 = false);

// A few words naming a readFen result.
const char* fenErrorText(int error);

// Placement and side to move followed by " - -" (castling and en passant are not written) into
// text, which needs room for FenBufferSize characters.
void writeFen(const Position& pos, char* text);

// The castling field of pos's rights into out, 0-terminated, returning its end (at most 4
// letters, "-" for none): KQkq in standard chess; X-FEN in Chess960 (K, Q, k, q for a castling rook
// that is the outermost of its side, its file letter, a capital for white, for an inner one), the
// form GUIs read back and readFen takes.
char* writeCastling(const Position& pos, char* out);

// The whole FEN: placement, side to move, castling rights ("-" for none), the en-passant square
// (written only when a pawn of the side to move stands beside the pawn that passed it, as ep
// holds it; else "-"), the half-move clock and the move number, into text, which needs room for
// FullFenBufferSize characters.
void writeFullFen(const Position& pos, char* text);
