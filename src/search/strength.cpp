#include "search/strength.h"

#include <cmath>

namespace {

// The node budget at a few ratings, measured against stockfish's UCI_Elo levels at ten seconds a
// game (bench/games/calibrate.sh); between them the budget follows a straight line in its logarithm.
// The top is about what a full-strength move gets at that clock.
struct Anchor {
    int elo;
    double nodes;
};
constexpr Anchor Anchors[] = {{WeakestElo, 2500}, {1400, 7000},  {1700, 11000},
                              {1800, 19400},      {2000, 80000}, {FullStrengthElo, 1000000}};

// Below NoiseElo the player also errs: it takes one of the best CandidateLines lines, up to
// WeakestMargin worse at WeakestElo with a temperature of WeakestTemperature, both shrinking to 0
// at NoiseElo.
constexpr int NoiseElo = 1900;
constexpr int CandidateLines = 4;
constexpr double WeakestMargin = 200;
constexpr double WeakestTemperature = 80;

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
    StrengthPlan plan = {};
    int i = 1;
    while (Anchors[i].elo < elo) i++;
    const Anchor& low = Anchors[i - 1];
    const Anchor& high = Anchors[i];
    const double share = double(elo - low.elo) / (high.elo - low.elo);
    plan.nodes = uint64_t(low.nodes * std::pow(high.nodes / low.nodes, share));
    plan.play.Lines = 1;
    plan.play.HoldShare = ThinkingShare;
    if (elo < NoiseElo) {
        const double weakness = double(NoiseElo - elo) / (NoiseElo - WeakestElo);  // 1 at the bottom
        plan.play.Lines = CandidateLines;
        plan.play.Margin = int(WeakestMargin * weakness);
        plan.play.Temperature = WeakestTemperature * weakness;
    }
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
