// Fitting the evaluation parameters to game results by the logistic method. Each position's
// white-view score s (centipawns) predicts white's result as sigmoid(k s / 400) = 1 / (1 +
// 10^(-k s / 400)); the error of a parameter set is the mean squared difference between that
// prediction and the position's target: the result (1, 0.5 or 0), or, for a position that a
// stronger judge has scored, a blend of the result and the judge's score read through the same
// sigmoid. The scale k is fitted once, to the results under the starting parameters, and then
// held; the parameters follow by coordinate descent with whole steps.
//
// The measures are handed in as functions, so that the positions may be scored anywhere (the
// tuner splits them among worker processes).
#pragma once

#include <cstdint>

#include "board/types.h"

// White's expected result for a white-view score in centipawns.
double expectedResult(int score, double k);

// Squared errors are summed as whole multiples of 2^-32, so a sum does not depend on the order
// the positions are added in, nor on how they are split among workers: the same data and start
// give the same fit however many workers score it.
constexpr double ErrorUnit = 4294967296.0;

// The target of a position: lambda * result + (1 - lambda) * expectedResult(judged, k), with the
// result in white's half points (0, 1, 2) and judged the judge's white-view score in centipawns;
// the result alone (as a share, 0 to 1) when lambda is 1 or judged is NoScore (training.h).
double blendedTarget(int result, int judged, double lambda, double k);

// One position's squared error in ErrorUnit, rounded: the target (0 to 1) against the prediction
// of the white-view score; or the result in white's half points (0, 1, 2), the target of a
// position without a judge's score.
uint64_t squaredErrorUnits(double target, int score, double k);
uint64_t squaredErrorUnits(int result, int score, double k);

struct ErrorSum {
    uint64_t units;  // summed squared errors, in 2^-32
    uint64_t count;  // positions summed
};

inline ErrorSum operator+(ErrorSum a, ErrorSum b) { return {a.units + b.units, a.count + b.count}; }

// The mean squared error of a sum; 0 for no positions.
inline double meanError(ErrorSum sum) {
    return sum.count ? double(sum.units) / ErrorUnit / double(sum.count) : 0;
}

// The scales fitScale considers: a scan of the range in its steps, then a golden-section search
// around the best scanned point down to ScaleTolerance.
constexpr double ScaleLow = 0.05, ScaleHigh = 5.0, ScaleScanStep = 0.05, ScaleTolerance = 1e-5;

// The scale k in [ScaleLow, ScaleHigh] with the least error(k, context).
double fitScale(double (*error)(double k, void* context), void* context);

// One lane of one parameter that the descent moves.
struct TuneLane {
    int param;      // an EvalParamIndex
    bool endgame;   // the endgame lane, else the middlegame lane
    int step;       // the next trial moves the lane by this much (at least 1)
    int direction;  // +1 or -1: the way the lane last gained, tried first
};

// The lane's starting step: a sixteenth of its value, at least 1.
int startStep(int value);

// The value of a lane in a parameter set, and the set with that lane replaced.
int readLane(const ScorePair* params, const TuneLane& lane);
void writeLane(ScorePair* params, const TuneLane& lane, int value);

// One pass of coordinate descent over the lanes, at most two trials a lane. Each lane tries its
// value moved by its step, the way it last gained first, then the other way. A trial that lowers
// the error is kept and the lane's step doubles (up to MaxTuneStep), so that a lane far from its
// best value gets there in few passes; a lane that gains nothing keeps its value and halves its
// step, down to 1. params and error (the error of params, as measure gives it) are updated;
// returns the lanes that moved.
constexpr int MaxTuneStep = 1 << 12;
int descentPass(ScorePair* params, TuneLane* lanes, int count, double& error,
                double (*measure)(const ScorePair* params, void* context), void* context);

// True when no step can shrink further: every lane's step is 1.
bool stepsAtOne(const TuneLane* lanes, int count);
