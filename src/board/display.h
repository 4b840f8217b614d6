// The board diagram written to the log before every search and behind a fatal make-move error.
#pragma once

#include "board/position.h"

// Writes the diagram of pos (header line with ctm, incheck, the last two moves and the castling
// rights, then ranks 8 to 1) to the log; does nothing when no log is open.
void showBoard(const Position& pos);
