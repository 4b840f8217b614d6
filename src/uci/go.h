// The values of one "go" line and the limits the search driver takes from them.
#pragma once

#include <cstdint>

#include "search/state.h"

struct GoParameters {
    int infinite, ponder;
    double wtime, btime, winc, binc;        // seconds
    int movestogo, movetime, depth;         // movetime in milliseconds
    uint64_t nodes;                         // node limit, 0 for none
    int mate;                               // stop at a mate in this many moves or fewer, 0 for none
    const char* searchMoves[MaxRootMoves];  // the words after "searchmoves"
    int searchMoveCount;
    double overhead;  // seconds kept back from the clock and the movetime (Move Overhead)
};

struct GoLimits {
    double target;     // seconds the driver aims to spend
    int iterations;    // 100 infinite, 99 timed, else the depth given
    double hardLimit;  // seconds after which any poll stops the search
};

// Reads the words after "go" (words[0] is "go"); a keyword without its value is ignored.
// "searchmoves" takes the words after it up to the next keyword.
GoParameters parseGo(int count, char** words);

// Time allocation for the side to move.
GoLimits goLimits(const GoParameters& go, int sideToMove);
