/*
 * Builds a plain depth limit and derives from any limits the iteration cap, whether the search
 * waits for a stop, and how often it polls.
 */
#include "search/limits.h"

#include "search/tunables.h"

SearchLimits depthLimits(int iterations) {
    SearchLimits limits = {};
    limits.kind = LimitKind::Depth;
    limits.depth = iterations;
    limits.nodes = NoNodeLimit;
    limits.multiPv = 1;
    return limits;
}

int maxIterations(const SearchLimits& limits) {
    if (limits.kind == LimitKind::Depth) return limits.depth;
    const int ceiling = waitsForStop(limits) ? WaitingSearchIterations : OtherSearchIterations;
    // A depth of 0 or below sets no cap here, so the ceiling applies.
    return limits.depth > 0 && limits.depth < ceiling ? limits.depth : ceiling;
}

bool waitsForStop(const SearchLimits& limits) {
    return limits.kind == LimitKind::Infinite || limits.kind == LimitKind::Mate;
}

uint32_t pollMask(const SearchLimits& limits) {
    const bool fineTime = limits.kind == LimitKind::Clock || limits.kind == LimitKind::MoveTime
                       || limits.kind == LimitKind::Nodes;
    const bool nodeLimit = limits.nodes != NoNodeLimit;
    // A node budget takes precedence over the clock kinds. Subtracting 1 gives a mask only from a
    // power of two: 1024 would become 1023, ten low bits set.
    return (nodeLimit ? NodeLimitIntervalNodes : fineTime ? FineTimeIntervalNodes : PollIntervalNodes) - 1;
}
