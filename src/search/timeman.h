// The time manager: turns a search's limits into the time it aims to spend (the target), the
// checkpoints between iterations at which it may stop, and the hard limit at which any poll
// stops it.
#pragma once

struct SearchLimits;

struct TimeManager {
    int clockMode;        // readClock's mode, from the limits (-cpu on the command line)
    double start;         // clock reading when the search started
    double target;        // seconds the search aims to spend
    double hardLimit;     // clock reading past which any poll stops the search
    double easyTime;      // an easy move stops the deepening past this reading
    double stableTime;    // a best move that stood all iteration stops it past this one
    double unstableTime;  // one that changed stops it past this one
};

// The target and the hard limit of a move, in seconds from its start, for the side to move.
struct TimeAllocation {
    double target;
    double hardLimit;
};

// The allocation of the limits for side: the clock's share of the time left, a movetime less its
// margin, or no limit at all for the other kinds. Writes the moves-to-go and movetime lines of
// the log.
TimeAllocation allocateTime(const SearchLimits& limits, int side);

// Starts the clock of a search: the allocation and the checkpoints from the limits' arrival of
// "go" (or from now, when they give none).
void startClock(TimeManager& time, const SearchLimits& limits, int side);

// The clock as the search reads it.
double clockNow(const TimeManager& time);

// Seconds since the search started, never negative.
double elapsedSeconds(const TimeManager& time);
