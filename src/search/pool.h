// The engine's search: its transposition table, its workers (one per thread) and the control block
// the command loop writes, owned together so that a search is started, stopped and cleared in one
// place.
#pragma once

#include "board/position.h"
#include "platform/platform.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/tt.h"
#include "search/worker.h"

// The most threads the Threads option admits (in the browser, as many as its thread pool holds).
#if defined(__EMSCRIPTEN__)
constexpr int MaxThreads = WebThreadPool;
#else
constexpr int MaxThreads = 256;
#endif

struct SearchPool {
    SearchControl control;
    TransTable table;
    Worker* workers[MaxThreads];  // the main worker (which reports and owns the clock) first
    int threadCount;
    ThreadHandle mainThread;  // the thread the main worker searches in, apart from input
    Position* root;           // what that thread searches
};

// Gives the pool its main worker and a table of hashMegabytes (none for 0). False when the
// worker's memory cannot be had (a table that cannot be had leaves the pool without one).
bool createPool(SearchPool& pool, int hashMegabytes);

// Frees the table and every worker (no search may run).
void destroyPool(SearchPool& pool);

// Frees the table and allocates a cleared one of megabytes (none below 1). False when a table of
// that size cannot be had (there is then none). Never while a search runs.
bool resizeTable(SearchPool& pool, int megabytes);

// Gives the pool count workers (1 to MaxThreads, and 1 where the build has no threads), keeping
// the ones it has; the new ones' memory is taken and emptied now (prepareWorker, for the
// evaluation's tables eval), each in a thread of its own. False, with the workers as they were,
// when the memory cannot be had. Never while a search runs.
bool setThreadCount(SearchPool& pool, int count, const EvalTables& eval);

// Empties what every search remembers of earlier ones, as at start-up: the table, and each
// worker's evaluation caches and history. Never while a search runs.
void clearPool(SearchPool& pool);

// Searches root under limits with the evaluation's tables eval (or the network, when one is given)
// and the search rules given (none: the built-in ones) by threads workers (at most the pool's),
// hearing input through input (none: nobody sends anything), and returns after bestmove has been
// sent.
void runSearch(SearchPool& pool, Position& root, const SearchLimits& limits, const EvalTables& eval,
               InputPoll input, int threads = 1, const Network* network = nullptr,
               const SearchRules* rules = nullptr);

// The same search in a thread of its own, for a command loop that goes on reading input: returns
// at once. "stop", "ponderhit" and "quit" reach it through the control block; control.running
// falls once it is about to send bestmove, and waitForSearch waits for its end. False when no
// thread could be started (the search then ran in this thread, as runSearch).
bool startSearch(SearchPool& pool, Position& root, const SearchLimits& limits, const EvalTables& eval,
                 int threads, const Network* network = nullptr, const SearchRules* rules = nullptr);

// Waits until a search started by startSearch has ended (at once when none runs).
void waitForSearch(SearchPool& pool);
