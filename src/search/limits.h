// What one "go" asks of a search: the kind of limit that ends it, the clock it plays against, and
// what may cut it shorter or narrow it (a node budget, a mate distance, the root moves, the lines
// reported, a weaker player's plan, the endgame tables).
#pragma once

#include <cstdint>

#include "board/types.h"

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

// The Syzygy tables one search may use (search/tablebase.h), from the tables loaded and the
// options; all 0 for none.
struct TablebaseUse {
    int men;         // positions of at most this many men are probed; 0: no tables at all
    int dtzMen;      // a root of at most this many men is ranked by its DTZ tables
    int probeDepth;  // search nodes probe from this depth on, in half-plies
    bool rule50;     // Syzygy50MoveRule: a win the fifty-move rule spoils counts as a draw
};

// What ends a search by itself: the first that applies of these kinds, and a depth, a node budget
// and a mate distance given on the same line, whichever comes first (limits combine, as UCI
// has them). A ponder search is any of these that the clock does not end before "ponderhit".
enum class LimitKind : int {
    Clock,     // the side's remaining time (and increment, moves to go) sets a target
    MoveTime,  // a fixed time for the move
    Depth,     // a number of iterations alone: no clock
    Nodes,     // a node budget alone: no clock
    Mate,      // a mate distance alone: searches until such a mate is found, or until "stop"
    Infinite,  // until "stop"; bestmove is held until then
};

struct SearchLimits {
    LimitKind kind;
    bool ponder;  // "go ponder": the clock does not run until "ponderhit"

    // Clock: remaining time and increment by colour, in seconds, and the moves to the next time
    // control (0 for none, negative as given).
    double time[2];
    double increment[2];
    int movesToGo;
    double moveTime;  // MoveTime: seconds
    double overhead;  // seconds kept back from the clock and the movetime (Move Overhead)

    // Any kind: the most iterations to search (0: none given). A negative depth given with a
    // clock asks for the share of the time a moves-to-go control would give.
    int depth;

    uint64_t nodes;  // any kind: a poll stops the search at this many nodes (NoNodeLimit: none)
    int mate;        // any kind: an iteration that finds a mate in this many moves ends it (0: none)

    int multiPv;                     // root lines searched and reported, 1 for the plain search
    Move searchMoves[MaxRootMoves];  // the root considers only these (when any is legal there)
    int searchMoveCount;
    WeakerPlay weaker;  // a weaker player's pick and pace; Lines 0 for full strength
    TablebaseUse tablebases;

    // From the command line: clock readings cut to whole seconds (readClock's mode, -cpu), and no
    // "info currmove" lines (-quiet).
    int clockMode;
    bool quiet;

    // The clock reading (in clockMode) when the GUI's "go" arrived, from which the search's time
    // counts; 0 for a search that counts from its own start.
    double arrival;
};

// A search limited by iterations alone: no clock, no budget, one line, every root move.
SearchLimits depthLimits(int iterations);

// The most iterations a search of these limits runs: the depth given (of a search that waits for
// "stop" or has a clock, no more than its fixed ceiling), or that ceiling.
int maxIterations(const SearchLimits& limits);

// Whether a search of these limits holds its bestmove until "stop" (or, pondering, "ponderhit").
bool waitsForStop(const SearchLimits& limits);

// The nodes between two polls of a search of these limits, less 1 (a mask of the poll counter):
// input every PollIntervalNodes, the clock more often against a clock, a node limit more often
// still.
uint32_t pollMask(const SearchLimits& limits);
