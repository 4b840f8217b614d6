// The board diagram written to the log before every search and behind a fatal make-move error,
// and shown at the terminal by "d".
#pragma once

#include "board/position.h"

// The diagram of pos, line by line (without line ends) to writeLine: a header line with ctm,
// incheck, the last two moves and the castling rights, then ranks 8 to 1, white's men in capitals
// (pawns ^), black's in small letters (pawns v), empty squares -.
void writeBoard(const Position& pos, void (*writeLine)(const char* line));

// Writes the diagram of pos (header line with ctm, incheck, the last two moves and the castling
// rights, then ranks 8 to 1) to the log; does nothing when no log is open.
void showBoard(const Position& pos);
