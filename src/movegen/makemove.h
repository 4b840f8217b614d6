// Copy-make: the parent is copied into the child, which is then updated incrementally.
#pragma once

#include "board/check.h"
#include "board/position.h"

// Plays a 16-bit move word (0 = null move) from parent into child; always returns 1. The move must
// be pseudo-legal in parent; legality (own king attacked) is the caller's test. child's incheck is
// left as parent's (0 after a null move): the caller sets it when it needs it. The half-move clock
// goes back to 0 after a pawn move or a capture and up by one after any other move, the null
// move included; the move number goes up after each of black's.
int makeMove(const Position& parent, Position& child, Move move);

// The values of the men by colour, kind and square, as the evaluation keeps them (its psq table).
using PsqValues = ScorePair[2][8][64];

// makeMove for a caller that keeps the running sum psq of the men's values: the sum is moved along
// with the move (the null move leaves it).
int makeMove(const Position& parent, Position& child, Move move, const PsqValues& values, ScorePair& psq);

// makeMove for the boards alone: the pieces, ctm, ep, rights, moved, captured, last and prev are
// set as makeMove sets them (but for the rights a Chess960 record's key reads, which its children
// castle alike without); the keys, phase, halfmoves and movenumber keep the parent's values. For
// perft, which counts move sequences and reads nothing else.
void makeBoardMove(const Position& parent, Position& child, Move move);

// The make-and-test step: plays a pseudo-legal move into child and answers whether it is legal,
// false when it leaves the mover's own king attacked (child then holds an unusable position).
inline bool makeLegalMove(const Position& parent, Position& child, Move move) {
    const int mover = sideToMove(parent);
    makeMove(parent, child, move);
    return !kingAttacked(child, mover);
}
