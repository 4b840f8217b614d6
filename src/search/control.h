// The control block of a search: what the side that reads input tells a running search, and
// what the search must know of the world around it. The input side writes stop and ponder at any
// time; everything else is set before the search starts and only read while it runs.
#pragma once

#include <atomic>

#include "eval/network.h"
#include "eval/params.h"
#include "search/limits.h"
#include "search/tablebase.h"
#include "search/timeman.h"
#include "search/tt.h"

struct Position;
struct SearchRules;
struct Worker;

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
    // Set when the search starts, cleared just before it sends bestmove: from then on the
    // command loop may carry out any command again.
    std::atomic<bool> running;

    SearchLimits limits;
    // The root as the tables see it: ranked by the main worker before the helpers start, read
    // by every worker's root list and by the reports.
    TablebaseRoot tablebaseRoot;
    TimeManager time;        // set by the driver when the search starts
    TransTable* table;       // the table every worker of the search shares
    const EvalTables* eval;  // the evaluation's tables, which every worker reads
    const Network* network;  // the network every worker evaluates with; null: the tables
    bool silent;             // no replies at all (the bench, the tools)
    // The search's numbers and switches, which every worker copies; null: the built-in ones.
    const SearchRules* rules;
    // "quit" came during the search, from a command loop in a thread of its own. The search hears
    // it where it would have read it in the thread that reads input, at an input poll or while
    // holding its bestmove, and then ends at once without a word: a short search that is done
    // before its first input poll still sends its bestmove, as it always did.
    std::atomic<bool> quitRequested;
    std::atomic<bool> quitting;  // the search heard "quit": no bestmove is sent

    // The search's workers, the main one first; the others are helpers, each searching the same
    // root (root, set when they start) in a thread of its own through the shared table.
    Worker* const* workers;
    int workerCount;
    const Position* root;

    // Where the search runs in the thread that reads input, the command loop: called (with
    // pollContext) at every input poll of the main worker and while a search holds its bestmove.
    // It may set stop and clear ponder. Null where another thread reads input, or where nobody
    // sends anything.
    void (*poll)(void* context);
    void* pollContext;
    // Somebody can send "stop" and "ponderhit" (through poll, or from a thread of its own): only
    // then does a search that holds its bestmove wait for them.
    bool heard;
};

// At an input poll of the main worker, or while a search holds its bestmove: a "quit" that came
// meanwhile ends the search at once. True when it did.
inline bool heardQuit(SearchControl& c) {
    if (!c.quitRequested.load(std::memory_order_relaxed)) return false;
    c.quitting.store(true);
    c.stopRequested.store(true);
    c.stop.store(true);
    return true;
}

// What a search polls input with: a function and what it is called with (none: nobody sends
// anything, or another thread reads input).
struct InputPoll {
    void (*poll)(void* context);
    void* context;
};

// Readies the block for a new search of these limits with the table and the evaluation (its tables,
// and the network when one evaluates) by the given workers (the main one first; none given: one
// worker, the one think is handed) under the search rules given (none: the built-in ones): no
// stop, ponder as the limits say, running, heard when there is a poll function.
void prepareControl(SearchControl& control, const SearchLimits& limits, TransTable* table,
                    const EvalTables* eval, InputPoll input = {}, Worker* const* workers = nullptr,
                    int workerCount = 1, const Network* network = nullptr, const SearchRules* rules = nullptr);
