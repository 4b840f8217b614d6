// How large one evaluation's summed pair can grow under a parameter set: every term bounded by the
// largest entry of its table times the most times a position can add it. The evaluation's lanes
// wrap at 31 bits and its phase blend at 32 (eval/evaluate.h blendLanes), so a set whose bound
// passes either limit can give a wrapped score somewhere: the personality checker warns of it.
#pragma once

#include <cstdint>

#include "eval/params.h"

// The most a lane of the summed pair may hold without wrapping, and the most the blend takes
// (24 times a lane must stay inside 32 bits).
constexpr int64_t LaneSumLimit = (int64_t(1) << 30) - 1;
constexpr int64_t BlendSumLimit = int64_t(2147483647) / 24;

struct LaneBounds {
    int64_t mg, eg;
};

// The bound of the summed pair (material, squares and every term, both sides) under the tables t.
LaneBounds evalSumBound(const EvalTables& t);

// The share of parameter index in that bound for the set params: the bound of the tables built
// from that parameter alone (every other one 0).
LaneBounds paramSumBound(const ScorePair* params, int index);
