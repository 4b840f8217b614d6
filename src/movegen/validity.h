// Validity test for moves stored for another node (the hash move, the killers).
#pragma once

#include "board/move.h"
#include "board/position.h"

// 1 when the 16-bit move word is one the piece generators could produce for the side to move
// here, judged from the squares it touches alone; 0 otherwise. En passant is always refused (it
// only comes back through generation), castling only passes as genCastling would produce it,
// and the kind must fit the move: promotion kinds exactly on pawn moves onto the last rank,
// DoublePush exactly on a pawn's double step, Ordinary on everything else. A word with bits
// above the kind set is refused too.
int moveIsValid(const Position& pos, Move move);
