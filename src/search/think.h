// The iterative-deepening driver: readies the worker, runs root iterations of depth 3, 5, 7 ...
// half-plies, reports each, decides when to stop, waits while pondering or infinite, and sends
// bestmove.
#pragma once

#include "board/position.h"

struct Worker;
struct SearchControl;

// Searches pos with worker under control (readied by prepareControl), prints the info lines and
// bestmove (unless the control is silent), and returns the score of the last completed iteration.
int think(Worker& worker, SearchControl& control, Position& pos);
