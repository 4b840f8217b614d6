// Attack questions about a position: the full attack map of one colour, two king tests and the
// checkers.
#pragma once

#include "board/position.h"

// Squares attacked by colour's pieces (pawn captures whatever stands there, sliders up to and
// including their first blocker). Squares holding colour's own pieces are not to be relied on.
Bitboard attacksOf(const Position& pos, int colour);

// 1 when colour's king stands on a square of the other colour's attack map. For set-up code.
int inCheck(const Position& pos, int colour);

// 1 when a piece of the other colour attacks colour's king, else 0: the same answer as inCheck
// without building an attack map. The search calls it twice per move made.
int kingAttacked(const Position& pos, int colour);

// The men of the side not to move that attack the side to move's king: its checkers.
Bitboard checkersOf(const Position& pos);
