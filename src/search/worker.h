// The worker: everything one search writes, in one record, handed to every node. A search has
// one worker per thread; each worker's record is its own, and the only things workers share are
// the transposition table, the evaluation's tables (read only) and the control block.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "eval/network.h"
#include "movegen/history.h"
#include "platform/platform.h"
#include "search/limits.h"
#include "search/search_params.h"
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

// What the search keeps for each ply of the line it stands on, entry ply for the node at that
// ply: written by the move that leads there (makeSearchMove), read by the node and its children.
struct PlyState {
    ScorePair psq;        // the position's material-and-square sum (eval/material.h)
    uint8_t reduced;      // 1 while the node is searched by a reduced move
    uint8_t redcount[2];  // reductions accumulated per colour along the line to the node
    // The node's static evaluation, NoStaticEval in check, where a rule asks whether it improved
    // (SearchRules::improving); otherwise whatever the line before left.
    int16_t staticEval;
    // With the network: whether the ply's accumulator holds this node's sums, and the change of
    // the move that led here, from which they follow from the parent's when they are first asked for.
    bool accumulated;
    BoardChange change;
};

// ---- Kept between searches; emptied by clearWorkerMemory (and the history also before the
// first search after start-up or Clear Hash: clearAtNextSearch).
struct WorkerMemory {
    // The evaluation's caches come first: the pawn table then starts the worker's block, which
    // createWorker puts on a large page where the system gives them.
    EvalCaches caches;
    HistoryTable history;
    uint32_t pollCounter;    // never reset: input and clock are polled when its low bits wrap
    uint64_t random;         // the weaker player's dice, never 0 once seeded
    bool clearAtNextSearch;  // the history (and the table, when there is one) is emptied first
    ThreadHandle thread;     // the thread a helper searches in
    // The network's sums of each ply of the line (PlyState says which hold their node's).
    Accumulator accumulators[MaxPly + 1];
    // Kept only under rules that read it: emptied when the history is, but only once a search
    // under such rules starts (signedHistoryStale), so that no other search touches its pages.
    SignedHistory signedHistory;
    bool signedHistoryStale;
    // A helper's share of a search, handed to its thread: the search and its place in it.
    SearchControl* joining;
    int joiningIndex;
};

// ---- A search's own: startWorker empties the whole section (every field 0) before it sets the
// few that start otherwise, so that a field added here is reset with the rest.
struct WorkerSearch {
    SearchControl* control;  // the search this worker serves
    int index;               // 0: the main worker, which reports and owns the clock; 1, 2, ... helpers
    const EvalTables* eval;  // the evaluation's tables, shared by every worker
    const Network* net;      // the network the search evaluates with; null: the hand-written evaluation
    SearchRules rules;       // the search's numbers and switches, the worker's own copy
    TransTable table;        // the shared table's descriptor, copied when the search starts
    uint32_t pollMask;       // the nodes between polls less 1, from the limits
    uint64_t nodes;          // legal moves made (null moves and delta-pruned captures included)
    // The Syzygy tables: nodes of at most tbMen men probe them (0: none) from depth tbDepth, a
    // win the fifty-move rule spoils counting as a draw with tbRule50; tbScoreFloor is the floor
    // of their score band as the table stores it (NoTablebaseScoreFloor without tables); tbHits
    // counts the probes that answered.
    int tbMen;
    int tbDepth;
    bool tbRule50;
    int tbScoreFloor;
    uint64_t tbHits;
    KillerTable quietKillers;
    KillerTable evasionKillers;
    PlyState stack[MaxPly + 1];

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

    Position root;  // a helper's own copy of the root
};

// A plain record, so that the section can be emptied byte by byte and nothing of the worker
// shares its bytes.
static_assert(std::is_trivially_copyable_v<WorkerSearch> && std::is_standard_layout_v<WorkerSearch>);

struct Worker : WorkerMemory, WorkerSearch {
    // Nodes as of the last poll, for the main worker's sums; set to 0 by startWorker too (an
    // atomic cannot be put back with the rest of the search's section).
    std::atomic<uint64_t> publishedNodes;
    std::atomic<uint64_t> publishedTbHits;  // the same for the tables' hits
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

// The move history emptied, the signed history with it (before the next search that reads it).
void clearWorkerHistory(Worker& worker);

// A new worker's memory taken from the system and emptied now, its caches for the evaluation's
// tables eval, so that its first search finds every page there and nothing left to empty (a first
// search of 256 threads once spent seconds taking the pages of its helpers' tables).
void prepareWorker(Worker& worker, const EvalTables& eval);

// Readies the worker for a search under control as its index-th worker: a fresh search section
// with the control's search rules (the built-in ones when it has none), the evaluation caches
// emptied if they were made with other tables, the poll interval set from the limits, and the
// table's descriptor copied (its buckets stay shared), so call it once the table is cleared and
// aged for the search.
void startWorker(Worker& worker, SearchControl& control, int index = 0);
