/*
 * Turns a search's limits into two durations, a target and a hard limit, then fixes them as clock
 * readings that later polls can compare directly. startClock calls allocateTime and fills the
 * TimeManager. clockNow and elapsedSeconds read its mode and start, so they need startClock to
 * have run first.
 */
#include "search/timeman.h"

#include "board/types.h"
#include "frame/log.h"
#include "platform/platform.h"
#include "search/limits.h"
#include "search/tunables.h"

TimeAllocation allocateTime(const SearchLimits& limits, int side) {
    switch (limits.kind) {
    case LimitKind::Infinite:
    case LimitKind::Depth:
    case LimitKind::Nodes:
    case LimitKind::Mate: return {NoTimeLimitSeconds, NoTimeLimitSeconds};
    case LimitKind::MoveTime: {
        double t = limits.moveTime;
        if (limits.overhead > 0)
            t = t - limits.overhead > MinimumGoalSeconds ? t - limits.overhead : MinimumGoalSeconds;
        writeLog("Time Left: %8.1f\n", t);
        // A movetime of 1 s stops at 0.99 s; one of 0.1 s stops at 0.09 s.
        return {t, t > ShortMovetimeSeconds ? t - MovetimeMarginSeconds : t * ShortMovetimeShare};
    }
    case LimitKind::Clock: break;
    }

    double ownTime = limits.time[side];
    const double ownInc = limits.increment[side];
    if (limits.overhead > 0) ownTime = ownTime > limits.overhead ? ownTime - limits.overhead : 0;
    double goal;
    if (limits.movesToGo != 0 || limits.depth < 0) {
        goal = ownTime / ((limits.movesToGo > 0 ? limits.movesToGo : 0) + MovesToGoReserve);
        writeLog("We have %8.1f seconds to make %d moves = %8.1f goal\n", ownTime, limits.movesToGo, goal);
    } else {
        double d = ownTime - ownInc;
        if (d < 0) d = 0;
        goal = ownInc > NoIncrementSeconds ? d / IncrementGameMoves + IncrementShare * ownInc
                                           : d * SuddenDeathShare + IncrementShare * ownInc;
        // With 1 s left and a 2 s increment, d is 0 and the goal of 1.8 s drops to 0.2 s.
        if (goal > GoalCapShare * ownTime) goal = GoalCapShare * ownTime;
    }
    if (goal < MinimumGoalSeconds) goal = MinimumGoalSeconds;
    double hard = HardLimitFactor * goal;
    if (ownTime > 0) {
        double cap = ownTime * HardLimitShare - HardLimitSlackSeconds;
        // The reserve is the tighter cap below 0.19 s left. The minimum comes last so that it
        // overrides both: at 0.1 s left the cap is 0.001 s, not 0.
        if (cap > ownTime - ReplyReserveSeconds) cap = ownTime - ReplyReserveSeconds;
        if (cap < MinimumHardLimitSeconds) cap = MinimumHardLimitSeconds;
        if (hard > cap) hard = cap;
    }
    return {goal, hard};
}

void startClock(TimeManager& time, const SearchLimits& limits, int side) {
    const TimeAllocation a = allocateTime(limits, side);
    // Set before clockNow, which reads it.
    time.clockMode = limits.clockMode;
    const double now = limits.arrival > 0 ? limits.arrival : clockNow(time);
    time.start = now;
    time.target = a.target;
    // Unlike target, which stays a duration, this is an absolute reading.
    time.hardLimit = now + a.hardLimit;
    time.easyTime = now + EasyMoveShare * a.target;
    time.stableTime = now + StableShare * a.target;
    time.unstableTime = now + UnstableShare * a.target;
}

double clockNow(const TimeManager& time) { return readClock(time.clockMode); }

double elapsedSeconds(const TimeManager& time) {
    // Negative if the clock reads earlier than start.
    const double elapsed = clockNow(time) - time.start;
    return elapsed < 0 ? 0 : elapsed;
}
