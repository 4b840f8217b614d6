// Copy-make: the parent is copied into the child, which is then updated incrementally.
#pragma once

#include "board/position.h"

// Plays a 16-bit move word (0 = null move) from parent into child; always returns 1. The move must
// be pseudo-legal in parent; legality (own king attacked) is the caller's test. Adds 1 to NodeCount.
int makeMove(const Position& parent, Position& child, Move move);

// Recomputes psq and phase from scratch (the search does it for its root).
void computePsqPhase(Position& pos);
