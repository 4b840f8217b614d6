// The engine's search: its transposition table, its workers and the control block the command
// loop writes, owned together so that a search is started, stopped and cleared in one place.
#pragma once

#include "board/position.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/tt.h"
#include "search/worker.h"

struct SearchPool {
    SearchControl control;
    TransTable table;
    Worker* main;  // the worker of the thread that reports and owns the clock
};

// Gives the pool its worker and a table of hashMegabytes (none for 0). False when the worker's
// memory cannot be had (a table that cannot be had leaves the pool without one).
bool createPool(SearchPool& pool, int hashMegabytes);

// Frees the table and allocates a cleared one of megabytes (none below 1). False when a table of
// that size cannot be had (there is then none). Never while a search runs.
bool resizeTable(SearchPool& pool, int megabytes);

// Empties what every search remembers of earlier ones, as at start-up: the table, and each
// worker's evaluation caches and history. Never while a search runs.
void clearPool(SearchPool& pool);

// Searches root under limits, hearing input through poll (null: none), and returns after
// bestmove has been sent.
void runSearch(SearchPool& pool, Position& root, const SearchLimits& limits, void (*poll)());
