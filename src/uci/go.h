// The values of one "go" line and the search limits they ask for.
#pragma once

#include <cstdint>

#include "search/limits.h"

struct GoParameters {
    int infinite, ponder;
    double wtime, btime, winc, binc;        // seconds
    int movestogo, movetime, depth;         // movetime in milliseconds
    uint64_t nodes;                         // node limit, 0 for none
    int mate;                               // stop at a mate in this many moves or fewer, 0 for none
    const char* searchMoves[MaxRootMoves];  // the words after "searchmoves"
    int searchMoveCount;
    double overhead;         // seconds kept back from the clock and the movetime (Move Overhead)
    int perft;               // "perft" was given: count, do not search
    const char* perftDepth;  // the word after it, null when none
};

// Reads the words after "go" (words[0] is "go"); a keyword without its value is ignored.
// "searchmoves" takes the words after it up to the next keyword; "perft" the word after it.
GoParameters parseGo(int count, char** words);

// The limits a "go" asks for, for the side to move: the kind is the first that applies of
// infinite, a movetime, the clock, a depth, a node or mate limit alone, and the clock; a depth, a
// node or a mate limit given with another kind cuts that search shorter. The search moves are
// left for the caller, who knows the position; one line, full strength.
SearchLimits searchLimits(const GoParameters& go, int sideToMove);
