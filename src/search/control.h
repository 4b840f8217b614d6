// The control block of a search: what the side that reads input tells a running search, and
// what the search must know of the world around it. The input side writes stop and ponder at any
// time; everything else is set before the search starts and only read while it runs.
#pragma once

#include <atomic>

#include "search/limits.h"
#include "search/timeman.h"
#include "search/tt.h"

struct SearchControl {
    // Set by "stop", by the end of input during a search that waits for "stop", and by the
    // search itself when its clock or its node budget runs out: every node unwinds at once.
    std::atomic<bool> stop;
    // Set only by what the GUI sent ("stop", or its input ending): the holds before bestmove end.
    std::atomic<bool> stopRequested;
    // Set by "go ponder", cleared by "ponderhit": while set the clock does not end the search.
    std::atomic<bool> ponder;
    // The search holds its bestmove until "stop": an infinite search, or a mate search that has
    // not found its mate. Cleared by the search when a short enough mate ends it.
    std::atomic<bool> infinite;

    SearchLimits limits;
    TimeManager time;   // set by the driver when the search starts
    TransTable* table;  // the table every worker of the search shares
    bool silent;        // no replies at all (the bench, the tools)

    // Where the search runs in the thread that reads input, the command loop: called at every
    // input poll of the main worker and while a search holds its bestmove. It may set stop and
    // clear ponder. Null: nobody can send anything, and no search holds its bestmove.
    void (*poll)();
};

// Readies the block for a new search of these limits: no stop, ponder as the limits say.
void prepareControl(SearchControl& control, const SearchLimits& limits, TransTable* table, void (*poll)());
