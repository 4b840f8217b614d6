// The values of one "go" line and the limits the search driver takes from them.
#pragma once

struct GoParameters {
    int infinite, ponder;
    double wtime, btime, winc, binc;  // seconds
    int movestogo, movetime, depth;   // movetime in milliseconds
};

struct GoLimits {
    double target;     // seconds the driver aims to spend
    int iterations;    // 100 infinite, 99 timed, else the depth given
    double hardLimit;  // seconds after which any poll stops the search
};

// Reads the words after "go" (words[0] is "go"); a keyword without its value is ignored.
GoParameters parseGo(int count, char** words);

// Time allocation for the side to move.
GoLimits goLimits(const GoParameters& go, int sideToMove);
