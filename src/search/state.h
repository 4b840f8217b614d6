// The state the nodes of a search, its driver and the command loop share: counters and flags,
// the clock, the move-ordering memory and the root's move list. One record, one reset.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "movegen/history.h"

struct RootMove {
    Move move;
    int score;
};

constexpr int MaxRootMoves = 255;  // room of the root list; no position has more legal moves

// Two killer moves per ply, the newer one first.
struct KillerTable {
    Move first[MaxPly];
    Move second[MaxPly];
};

struct SearchState {
    // Counting and stopping.
    uint64_t NodeCount;    // legal moves made (null moves and delta-pruned captures included)
    uint32_t PollCounter;  // never reset: input and clock are polled when its low 16 bits wrap
    int StopFlag;          // set by "stop" or the time limit; every level unwinds
    int PonderFlag;        // set by "go ponder", cleared by "ponderhit"
    int Infinite;          // the running search is "go infinite"
    int FineTimeCheck;     // the running search is against the clock: read it every 1024 nodes
    double StartTime;      // clock reading at the start of the search
    double TimeLimit;      // absolute clock value at which a poll stops the search

    // Move-ordering memory: killers live for one search, history across searches.
    KillerTable QuietKillers;
    KillerTable EvasionKillers;
    HistoryTable History;
    int ClearAtNextSearch;  // the table and the history are emptied before the next search

    // The root list, built at iteration 1 (ordered by the full-window scores found there) and kept
    // until the next search's first iteration; the best move of each iteration moves to its front.
    RootMove RootList[MaxRootMoves];
    int RootCount;
    int BestMoveChanges;     // new best moves in the current iteration
    Move EasyMove;           // set after iteration 1, cleared once another move is best
    Move ReportedPv[MaxPv];  // the last line reported to the GUI; bestmove and ponder come from it
};

extern SearchState Search;

// Puts the whole record back as it is at start-up: nothing counted, no flag set, killers and
// history empty, and the table and history to be emptied before the next search.
void resetSearchState();

// The command loop, called at every input poll of a search and while a ponder or infinite search
// waits for its "stop". Null (as in the tools): nobody can send a command, and such a search does
// not wait.
extern void (*InputHook)();
