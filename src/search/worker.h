// The worker: everything one search writes, in one record, handed to every node. A search has
// one worker per thread; each worker's record is its own, and the only things workers share are
// the transposition table and the control block.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "movegen/history.h"
#include "platform/platform.h"
#include "search/limits.h"
#include "search/tt.h"

struct SearchControl;

struct RootMove {
    Move move;
    int score;
};

// A root line: its score and its moves (0-terminated).
struct RootLine {
    int score;
    Move pv[MaxPv];
};

// Two killer moves per ply, the newer one first.
struct KillerTable {
    Move first[MaxPly];
    Move second[MaxPly];
};

struct Worker {
    // ---- Kept between searches; emptied by clearWorkerMemory (and the history also before the
    // first search after start-up, or after the table was turned on: clearAtNextSearch).

    // The evaluation's caches come first: the pawn table then starts the worker's block, which
    // createWorker puts on a large page where the system gives them.
    EvalCaches caches;
    HistoryTable history;
    uint32_t pollCounter;    // never reset: input and clock are polled when its low bits wrap
    uint64_t random;         // the weaker player's dice, never 0 once seeded
    bool clearAtNextSearch;  // the table and the history are emptied before the next search

    // ---- Reset by every search (startWorker).
    SearchControl* control;  // the search this worker serves
    int index;               // 0: the main worker, which reports and owns the clock; 1, 2, ... helpers
    TransTable table;        // the shared table's descriptor, copied when the search starts
    uint32_t pollMask;       // the nodes between polls less 1, from the limits
    uint64_t nodes;          // legal moves made (null moves and delta-pruned captures included)
    std::atomic<uint64_t> publishedNodes;  // nodes as of the last poll, for the main worker's sums
    KillerTable quietKillers;
    KillerTable evasionKillers;

    // The root list, built at iteration 1 (ordered by the full-window scores found there); the best
    // move of each iteration moves to its front.
    RootMove rootMoves[MaxRootMoves];
    int rootCount;
    int bestMoveChanges;  // new best moves in the current iteration
    Move easyMove;        // set after iteration 1, cleared once another move is best

    RootLine lines[MaxLines];      // the lines of the iteration running, best first
    RootLine completed[MaxLines];  // the lines of the last completed iteration
    int completedLines;
    int completedIteration;
    Move reportedPv[MaxPv];  // the last line reported to the GUI; bestmove and ponder come from it

    // A helper's own copy of the root and the thread it searches it in.
    Position root;
    ThreadHandle thread;
};

// A new worker with nothing remembered (empty caches and history, the table and the history to
// be emptied before its first search), or null when the memory cannot be had. Only
// destroyWorker may free it.
Worker* createWorker();
void destroyWorker(Worker* worker);

// The worker back as createWorker made it, but for its evaluation caches, which change no result.
void resetWorker(Worker& worker);

// Everything a worker remembers of earlier searches emptied: the evaluation caches and the
// history ("Clear Hash").
void clearWorkerMemory(Worker& worker);

// Readies the worker for a search under control as its index-th worker: the per-search section
// reset, the evaluation caches emptied if the evaluation tables changed since, the poll interval
// set from the limits, and the table's descriptor copied (its buckets stay shared), so call it once
// the table is cleared and aged for the search.
void startWorker(Worker& worker, SearchControl& control, int index = 0);
