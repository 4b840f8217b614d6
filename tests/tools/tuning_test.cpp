// The logistic method's pieces: the expected result, the scale fitted to results drawn from a
// known scale, and the coordinate descent on an error whose best set is known.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "board/score_pair.h"
#include "eval/params.h"
#include "tuning/training.h"
#include "tuning/tuning.h"

namespace {

struct Sample {
    int score;
    int result;
};

double sampleError(double k, void* context) {
    const std::vector<Sample>& samples = *static_cast<std::vector<Sample>*>(context);
    ErrorSum sum = {0, 0};
    for (const Sample& s : samples) sum = sum + ErrorSum{squaredErrorUnits(s.result, s.score, k), 1};
    return meanError(sum);
}

}  // namespace

TEST(Tuning, ExpectedResultIsTheLogisticOfTheScaledScore) {
    const struct {
        int score;
        double k, expected;
    } cases[] = {
        {0, 1.0, 0.5},         {400, 1.0, 10.0 / 11},   {-400, 1.0, 1.0 / 11},
        {200, 2.0, 10.0 / 11}, {800, 1.0, 100.0 / 101},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(expectedResult(c.score, c.k), c.expected, 1e-12) << c.score << " " << c.k;
        EXPECT_NEAR(expectedResult(-c.score, c.k), 1 - c.expected, 1e-12) << c.score << " " << c.k;
    }
    // A drawn result a quarter off the prediction: 1/16 in units of 2^-32.
    EXPECT_EQ(squaredErrorUnits(Drawn, 400, std::log10(3.0)), uint64_t(ErrorUnit / 16));
}

// Results drawn at random with the probabilities of a known scale give that scale back; results
// that always follow the score's sign want the steepest scale there is.
TEST(Tuning, TheFittedScaleIsTheOneTheResultsWereDrawnWith) {
    std::mt19937 rng(12345u);
    for (const double truth : {0.6, 1.3, 2.5}) {
        std::vector<Sample> samples;
        for (int i = 0; i < 20000; i++) {
            const int score = int(rng() % 1201) - 600;
            const bool won = rng() * (1.0 / 4294967296.0) < expectedResult(score, truth);
            samples.push_back({score, won ? WhiteWon : BlackWon});
        }
        EXPECT_NEAR(fitScale(sampleError, &samples), truth, 0.1 * truth);
    }
    std::vector<Sample> certain;
    for (int score = -300; score <= 300; score += 7)
        certain.push_back({score, score > 0 ? WhiteWon : BlackWon});
    EXPECT_NEAR(fitScale(sampleError, &certain), ScaleHigh, 0.01);
}

namespace {

// A bowl in three lanes with its bottom at known whole values (one a long way off); every other
// lane changes nothing.
struct Bowl {
    int trials = 0;
};

double bowlError(const ScorePair* params, void* context) {
    static_cast<Bowl*>(context)->trials++;
    const double a = pairMg(params[P_pval]) - 1234.0, b = pairEg(params[P_rook7th]) + 50.0,
                 c = pairMg(params[P_qval]) - 31000.0;
    return a * a + 3 * b * b + 0.01 * c * c;
}

}  // namespace

TEST(Tuning, TheDescentFindsTheBottomOfABowlAndLeavesTheOtherLanes) {
    ScorePair params[EvalParamCount];
    for (int i = 0; i < EvalParamCount; i++) params[i] = makePair(EvalParamTable[i].mg, EvalParamTable[i].eg);
    std::vector<TuneLane> lanes;
    for (int p : {P_pval, P_rook7th, P_qval, P_nval})
        for (bool endgame : {false, true}) {
            TuneLane lane = {p, endgame, 1, 1};
            lane.step = startStep(readLane(params, lane));
            lanes.push_back(lane);
        }
    Bowl bowl;
    double error = bowlError(params, &bowl);
    int passes = 0;
    for (; passes < 100; passes++) {
        const double before = error;
        const int moved = descentPass(params, lanes.data(), int(lanes.size()), error, bowlError, &bowl);
        EXPECT_LE(error, before);
        EXPECT_LE(bowl.trials, 2 * int(lanes.size()) * (passes + 1) + 1);
        if (moved == 0 && stepsAtOne(lanes.data(), int(lanes.size()))) break;
    }
    EXPECT_LT(passes, 40);
    EXPECT_EQ(error, bowlError(params, &bowl));
    for (int i = 0; i < EvalParamCount; i++) {
        const int mg = i == P_pval ? 1234 : i == P_qval ? 31000 : EvalParamTable[i].mg;
        const int eg = i == P_rook7th ? -50 : EvalParamTable[i].eg;
        EXPECT_EQ(params[i], makePair(mg, eg)) << EvalParamTable[i].name;
    }
}
