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
constexpr uint64_t NoNodeLimit = ~uint64_t(0);
constexpr int MaxLines = 64;  // most root lines one search finds and reports (MultiPV)

// How a search set to play weaker than it can picks its move among its best root lines: a line
// is a candidate when it is at most Margin centipawns worse than the best, and a candidate that is
// d centipawns worse is chosen with a weight of exp(-d / Temperature). Lines 0 or 1: not weaker.
struct WeakerPlay {
    int Lines;
    int Margin;
    double Temperature;
    double HoldShare;  // a move is not sent before this share of the target time has passed
};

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
    uint32_t PollMask;     // from FineTimeCheck and NodeLimit at the start of each search
    double StartTime;      // clock reading at the start of the search
    double TimeLimit;      // absolute clock value at which a poll stops the search

    // What a "go" adds to the search. After resetSearchState all are off; the caller of think
    // sets them, as it sets PonderFlag.
    uint64_t NodeLimit;              // a poll stops the search at this many nodes (NoNodeLimit)
    int NodesSpent;                  // the node limit, not a "stop", ended the search
    int MateLimit;                   // an iteration that finds a mate in this many moves ends it
    int MultiPv;                     // root lines searched and reported, 0 or 1 for one
    Move SearchMoves[MaxRootMoves];  // the root considers only these (when any is legal there)
    int SearchMoveCount;
    WeakerPlay Weaker;
    uint64_t RandomState;  // the weaker player's dice, never 0 once seeded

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

// The search's limits back to none: no node or mate limit, one line, all root moves, full
// strength.
void clearGoLimits();

extern SearchState Search;

// Puts the whole record back as it is at start-up: nothing counted, no flag set, killers and
// history empty, and the table and history to be emptied before the next search.
void resetSearchState();

// The command loop, called at every input poll of a search and while a ponder or infinite search
// waits for its "stop". Null (as in the tools): nobody can send a command, and such a search does
// not wait.
extern void (*InputHook)();
