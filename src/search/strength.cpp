#include "search/strength.h"

#include <cmath>

namespace {

// The budget doubles every EloPerDoubling points above WeakestElo, from WeakestNodes.
constexpr double WeakestNodes = 250;
constexpr double EloPerDoubling = 85;

// The weakest player takes a line up to WeakestMargin worse, with a temperature of
// WeakestTemperature; both shrink towards full strength.
constexpr int CandidateLines = 4;
constexpr double WeakestMargin = 250;
constexpr double StrongestMargin = 40;
constexpr double WeakestTemperature = 90;
constexpr double StrongestTemperature = 10;

// A person takes a while even over an easy move: the move goes out after this share of the
// target time at the earliest.
constexpr double ThinkingShare = 0.5;

uint64_t nextRandom(uint64_t& state) {
    // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

}  // namespace

StrengthPlan strengthPlan(int elo) {
    if (elo >= FullStrengthElo) return {0, {}};
    if (elo < WeakestElo) elo = WeakestElo;
    const double weakness = double(FullStrengthElo - elo) / (FullStrengthElo - WeakestElo);  // 1 at the bottom
    StrengthPlan plan;
    plan.nodes = uint64_t(WeakestNodes * std::exp2((elo - WeakestElo) / EloPerDoubling));
    plan.play.Lines = CandidateLines;
    plan.play.Margin = int(StrongestMargin + (WeakestMargin - StrongestMargin) * weakness);
    plan.play.Temperature = StrongestTemperature + (WeakestTemperature - StrongestTemperature) * weakness;
    plan.play.HoldShare = ThinkingShare;
    return plan;
}

int pickWeakerLine(const int* scores, int count, const WeakerPlay& play, uint64_t& random) {
    if (count <= 1 || play.Lines <= 1) return 0;
    double weights[MaxLines];
    double total = 0;
    int candidates = 0;
    for (int i = 0; i < count && i < MaxLines; i++, candidates++) {
        const int worse = scores[0] - scores[i];
        if (worse > play.Margin) break;
        weights[i] = std::exp(-worse / play.Temperature);
        total += weights[i];
    }
    // A uniform draw in [0, total) picks the candidate whose share it falls in.
    double draw = double(nextRandom(random) >> 11) * 0x1.0p-53 * total;
    for (int i = 0; i < candidates; i++) {
        if (draw < weights[i]) return i;
        draw -= weights[i];
    }
    return 0;
}
