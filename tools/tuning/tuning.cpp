/*
 * Turns scores into expected results and squared errors, and searches for the scale and the
 * parameter values that make a caller's error function smallest. Errors are rounded to integers
 * one position at a time, before any summing. The scale search and the descent see positions only
 * through the function and context they are handed. The descent edits the parameter array in place
 * and keeps its progress in the lanes' step and direction, so passes must share the same lanes.
 */
#include "tuning/tuning.h"

#include <cmath>

#include "board/score_pair.h"
#include "tuning/training.h"

double expectedResult(int score, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

double blendedTarget(int result, int judged, double lambda, double k) {
    // Without the blend the target is exactly the result, so that a fit without scores comes out
    // as it did before there were any.
    if (lambda == 1 || judged == NoScore) return result * 0.5;
    // With lambda 0.5, a win (2) judged at 0 gives 0.5 * 1 + 0.5 * 0.5 = 0.75.
    return lambda * (result * 0.5) + (1 - lambda) * expectedResult(judged, k);
}

uint64_t squaredErrorUnits(double target, int score, double k) {
    const double d = target - expectedResult(score, k);
    // For targets within 0 to 1, d * d is at most 1, so one position adds at most 2^32 units.
    return uint64_t(std::llround(d * d * ErrorUnit));
}

uint64_t squaredErrorUnits(int result, int score, double k) {
    return squaredErrorUnits(result * 0.5, score, k);
}

double fitScale(double (*error)(double k, void* context), void* context) {
    double best = ScaleLow, bestError = error(ScaleLow, context);
    // The 1e-9 keeps rounding from dropping the last point, i = 99 at k = 5.0.
    for (int i = 1; ScaleLow + i * ScaleScanStep <= ScaleHigh + 1e-9; i++) {
        const double k = ScaleLow + i * ScaleScanStep;
        const double e = error(k, context);
        if (e < bestError) best = k, bestError = e;
    }

    // The error is smooth in k: a golden section between the scanned neighbours of the best
    // point refines it.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = best > ScaleLow ? best - ScaleScanStep : best,
           b = best < ScaleHigh ? best + ScaleScanStep : best;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double ec = error(c, context), ed = error(d, context);
    while (b - a > ScaleTolerance) {
        // The golden ratio lets one inner point serve again in the narrowed bracket, so each round
        // costs a single call of error.
        if (ec < ed) {
            b = d, d = c, ed = ec;
            c = b - ratio * (b - a);
            ec = error(c, context);
        } else {
            a = c, c = d, ec = ed;
            d = a + ratio * (b - a);
            ed = error(d, context);
        }
    }
    const double k = (a + b) / 2, e = error(k, context);
    // The scanned point stands unless the refined one is strictly better.
    return e < bestError ? k : best;
}

int startStep(int value) {
    // 100 gives 6; 10 gives 0, raised to 1 so that the lane can still move.
    const int step = (value < 0 ? -value : value) / 16;
    return step < 1 ? 1 : step > MaxTuneStep ? MaxTuneStep : step;
}

int readLane(const ScorePair* params, const TuneLane& lane) {
    return lane.endgame ? pairEg(params[lane.param]) : pairMg(params[lane.param]);
}

void writeLane(ScorePair* params, const TuneLane& lane, int value) {
    const ScorePair p = params[lane.param];
    params[lane.param] = lane.endgame ? makePair(pairMg(p), value) : makePair(value, pairEg(p));
}

int descentPass(ScorePair* params, TuneLane* lanes, int count, double& error,
                double (*measure)(const ScorePair* params, void* context), void* context) {
    int moved = 0;
    for (int i = 0; i < count; i++) {
        TuneLane& lane = lanes[i];
        const int start = readLane(params, lane);
        bool gained = false;
        for (int turn = 0; turn < 2 && !gained; turn++) {
            const int direction = turn == 0 ? lane.direction : -lane.direction;
            // Both trials count from start, so the second overwrites the first.
            writeLane(params, lane, start + direction * lane.step);
            const double e = measure(params, context);
            // A tie is no gain, and the lane goes back to start.
            if (e < error) {
                error = e;
                gained = true;
                lane.direction = direction;
            }
        }
        if (gained) {
            moved++;
            lane.step = lane.step * 2 > MaxTuneStep ? MaxTuneStep : lane.step * 2;
        } else {
            writeLane(params, lane, start);
            lane.step = lane.step / 2 < 1 ? 1 : lane.step / 2;
        }
    }
    return moved;
}

bool stepsAtOne(const TuneLane* lanes, int count) {
    for (int i = 0; i < count; i++)
        if (lanes[i].step > 1) return false;
    // A gain leaves a step of at least 2, so after a pass this also means that no lane moved in
    // it.
    return true;
}
