// Playing weaker on purpose (UCI_LimitStrength with UCI_Elo): a plan per rating, a node budget
// and a pick among the best root lines, and the pick itself.
#pragma once

#include <cstdint>

#include "search/limits.h"

constexpr int WeakestElo = 1300;
constexpr int FullStrengthElo = 2200;  // from here up the engine plays at full strength

struct StrengthPlan {
    uint64_t nodes;  // node budget of a move, 0 for none
    WeakerPlay play;
};

// The plan for a rating, raised to WeakestElo; at FullStrengthElo and above none (no budget, one
// line).
StrengthPlan strengthPlan(int elo);

// The line a weaker player sends: one of the count lines (scores best first) within play.Margin of
// the best, drawn with weights exp(-d / play.Temperature). random is the dice's state (not 0).
int pickWeakerLine(const int* scores, int count, const WeakerPlay& play, uint64_t& random);
