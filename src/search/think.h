// The iterative-deepening driver: prepares the per-search state, runs root iterations of depth
// 3, 5, 7 ... half-plies, reports each, decides when to stop, waits while pondering or infinite,
// and sends bestmove.
#pragma once

#include "board/position.h"

constexpr int InfiniteIterations = 100;  // "go infinite": never send bestmove before "stop"
constexpr int TimedIterations = 99;      // a search limited by time
constexpr double NoTimeLimit = 31622400.0;

// Searches pos with target time target seconds and at most limit iterations, prints the info
// lines and bestmove, and returns the score of the last completed iteration. hardLimit is the time
// after which any poll stops the search (4 x target, or the movetime itself). Search.PonderFlag
// and Search.FineTimeCheck are the caller's to set before.
int think(Position& pos, double target, int limit, double hardLimit);
