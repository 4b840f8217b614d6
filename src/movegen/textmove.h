// Moves given as coordinate text ("e2e4", "e7e8q", "e1g1").
#pragma once

#include "board/position.h"

// Plays the word on pos into child when it names a legal move of pos (case ignored): true then,
// with child's incheck set. False, printing nothing, when it names no move or one that would leave
// the mover's own king attacked.
bool playTextMove(const Position& pos, Position& child, const char* word);
