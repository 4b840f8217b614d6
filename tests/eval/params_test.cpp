// Score-pair lane arithmetic, the parameter list and the tables built from the defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "board/score_pair.h"
#include "eval/eval_support.h"
#include "eval/params.h"

namespace {

constexpr int LaneMin = -(1 << 30);
constexpr int LaneMax = (1 << 30) - 1;

// Reference: an integer taken modulo 2^31 into the lane range, computed without lane tricks.
int wrap31(int64_t v) {
    int64_t r = v % (int64_t(1) << 31);
    if (r < 0) r += int64_t(1) << 31;
    return r >= (int64_t(1) << 30) ? int(r - (int64_t(1) << 31)) : int(r);
}

void expectPair(ScorePair p, int mg, int eg, const char* what) {
    EXPECT_EQ(pairMg(p), mg) << what;
    EXPECT_EQ(pairEg(p), eg) << what;
    EXPECT_EQ(p & PairGuards, 0u) << what << ": a guard bit is set";
}

// Tables of the built-in parameters for each test, to look into and change.
class DefaultParams : public ::testing::Test {
protected:
    void SetUp() override { defaultEvalTables(t); }
    EvalTables t = {};
};

}  // namespace

TEST(ScorePair, LanesRoundTripAndWrap) {
    struct Case {
        int64_t mg, eg;
    };
    const Case cases[] = {
        {0, 0},
        {1, -1},
        {-1, 1},
        {LaneMax, LaneMin},
        {LaneMin, LaneMax},
        {800, 1050},
        {-9800, -11800},
        {int64_t(1) << 30, -(int64_t(1) << 30) - 1},  // one past each end wraps to the other
        {INT32_MAX, INT32_MIN},                       // low 31 bits only
    };
    for (const Case& c : cases) {
        const ScorePair p = makePair(int(int32_t(uint32_t(c.mg))), int(int32_t(uint32_t(c.eg))));
        expectPair(p, wrap31(c.mg), wrap31(c.eg), "makePair");
    }
    // The endgame lane sits in the low word, the middlegame lane in the high word.
    EXPECT_EQ(makePair(1, 2), (uint64_t(1) << 32) | 2u);
    EXPECT_EQ(makePair(-1, -1), PairMask);
}

TEST(ScorePair, AdditionKeepsLanesApart) {
    struct Case {
        int amg, aeg, bmg, beg;
    };
    const Case cases[] = {
        {LaneMax, LaneMax, 1, 1},    // both lanes overflow: no carry into the other lane
        {0, LaneMax, 0, 1},          // endgame carry must not reach the middlegame lane
        {LaneMin, LaneMin, -1, -1},  // both underflow
        {0, -1, 0, -1},              // negative endgame lane, borrow bits must not leak
        {-5, 7, 3, -9},
        {100, -100, -100, 100},
    };
    for (const Case& c : cases) {
        const ScorePair a = makePair(c.amg, c.aeg);
        const ScorePair b = makePair(c.bmg, c.beg);
        expectPair(pairAdd(a, b), wrap31(int64_t(c.amg) + c.bmg), wrap31(int64_t(c.aeg) + c.beg), "add");
        expectPair(pairSub(a, b), wrap31(int64_t(c.amg) - c.bmg), wrap31(int64_t(c.aeg) - c.beg), "sub");
    }
}

TEST(ScorePair, NegationIsModular) {
    const int values[] = {0, 1, -1, 12345, LaneMax, LaneMin};
    for (int mg : values)
        for (int eg : values) {
            const ScorePair p = makePair(mg, eg);
            expectPair(pairNeg(p), wrap31(-int64_t(mg)), wrap31(-int64_t(eg)), "neg");
            EXPECT_EQ(pairAdd(p, pairNeg(p)), 0u);
        }
    // -2^30 has no positive counterpart in 31 bits: it is its own negation.
    EXPECT_EQ(pairNeg(makePair(LaneMin, LaneMin)), makePair(LaneMin, LaneMin));
}

TEST(ScorePair, ScalingKeepsLow31BitsOfEachProduct) {
    struct Case {
        int amg, aeg, bmg, beg;
    };
    const Case cases[] = {
        {3, -4, -5, 6},
        {-55, -40, 30, 12},
        {1 << 20, 1 << 20, 1 << 20, -(1 << 20)},  // 2^40 wraps to 0
        {LaneMin, LaneMax, LaneMin, LaneMax},     // the largest products
        {LaneMin, 7, -1, 0},
        {46341, -46341, 46341, 46341},  // just past 2^31 as a product
    };
    for (const Case& c : cases) {
        expectPair(pairScale(makePair(c.amg, c.aeg), makePair(c.bmg, c.beg)), wrap31(int64_t(c.amg) * c.bmg),
                   wrap31(int64_t(c.aeg) * c.beg), "scale");
        expectPair(pairScaleInt(makePair(c.amg, c.aeg), c.bmg), wrap31(int64_t(c.amg) * c.bmg),
                   wrap31(int64_t(c.aeg) * c.bmg), "scaleInt");
    }
    expectPair(pairScaleInt(makePair(LaneMax, LaneMin), INT32_MIN), wrap31(int64_t(LaneMax) * INT32_MIN), 0,
               "scaleInt by INT32_MIN");
}

// Random pairs against the plain 64-bit reference: every operation, every lane.
TEST(ScorePair, RandomPairsMatchReference) {
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> lane(LaneMin, LaneMax);
    for (int i = 0; i < 20000; i++) {
        const int amg = lane(gen), aeg = lane(gen), bmg = lane(gen), beg = lane(gen);
        const ScorePair a = makePair(amg, aeg), b = makePair(bmg, beg);
        ASSERT_EQ(pairMg(pairAdd(a, b)), wrap31(int64_t(amg) + bmg));
        ASSERT_EQ(pairEg(pairAdd(a, b)), wrap31(int64_t(aeg) + beg));
        ASSERT_EQ(pairMg(pairSub(a, b)), wrap31(int64_t(amg) - bmg));
        ASSERT_EQ(pairEg(pairSub(a, b)), wrap31(int64_t(aeg) - beg));
        ASSERT_EQ(pairMg(pairScale(a, b)), wrap31(int64_t(amg) * bmg));
        ASSERT_EQ(pairEg(pairScale(a, b)), wrap31(int64_t(aeg) * beg));
        ASSERT_EQ(pairEg(pairScaleInt(a, bmg)), wrap31(int64_t(aeg) * bmg));
        ASSERT_EQ(pairAdd(a, b) & PairGuards, 0u);
        ASSERT_EQ(pairNeg(a) & PairGuards, 0u);
    }
}

// The personality file depends on these names in exactly this order.
TEST(EvalParams, NamesInFixedOrderWithDefaults) {
    const char* const order[EvalParamCount] = {
        "pmob",    "nmob",   "bmob",    "rmob",      "ropen",       "rhalf",   "qmob",     "blockedopen",
        "kppdist", "ntabm",  "btabm",   "rtabm",     "qtabm",       "ktabm",   "luftp",    "ksarea",
        "ksdefm",  "ksattm", "pthreat", "outpost",   "minorbehind", "rook7th", "pval",     "nval",
        "bval",    "rval",   "qval",    "bpair",     "rpair",       "qpair",   "pdoubled", "predundant",
        "islands", "isoh",   "isoo",    "duofended", "pbkwd",       "passed",  "ppinc",    "ptabm",
        "nwp",     "bwp",    "rwp",     "hmb"};
    for (int i = 0; i < EvalParamCount; i++) EXPECT_STREQ(EvalParamTable[i].name, order[i]) << i;

    struct Named {
        int index;
        int mg, eg;
    };
    const Named samples[] = {{P_pmob, 36, 115},    {P_blockedopen, -60, -84}, {P_luftp, -108, -180},
                             {P_rook7th, 65, 175}, {P_pval, 800, 1050},       {P_qval, 9800, 11800},
                             {P_isoo, -140, -170}, {P_ptabm, 10, 10},         {P_hmb, 90, 20}};
    ScorePair defaults[EvalParamCount];
    defaultEvalParams(defaults);
    for (const Named& s : samples) expectPair(defaults[s.index], s.mg, s.eg, EvalParamTable[s.index].name);
}

TEST_F(DefaultParams, MobilityCurves) {
    const int knightMg[16] = {-480, -367, -275, -196, -125, -60, 0, 56, 109, 159, 207, 253, 297, 340, 381, 420};
    const int rookEg[16] = {-549, -444, -358, -284, -218, -158, -102, -49, 0, 47, 91, 134, 175, 215, 253, 290};
    for (int n = 0; n < 16; n++) {
        EXPECT_EQ(pairMg(t.knightMob[n]), knightMg[n]) << n;
        EXPECT_EQ(pairEg(t.rookMob[n]), rookEg[n]) << n;
    }
    EXPECT_EQ(pairEg(t.queenMob[0]), -555);
    EXPECT_EQ(pairEg(t.queenMob[1]), -483);
    EXPECT_EQ(pairEg(t.queenMob[2]), -423);
    EXPECT_EQ(pairEg(t.queenMob[29]), 324);
    EXPECT_EQ(pairEg(t.queenMob[30]), 343);
    EXPECT_EQ(pairEg(t.queenMob[31]), 361);

    EXPECT_EQ(t.knightMob[6], 0u);
    EXPECT_EQ(t.bishopMob[7], 0u);
    EXPECT_EQ(t.rookMob[8], 0u);
    EXPECT_EQ(t.queenMob[14], 0u);
    EXPECT_EQ(mobilityCurve(6, 6, 58), 480.0);
    EXPECT_EQ(mobilityCurve(0, 6, 58), 0.0);
    // Equal lane weights give equal lanes; every curve rises with the move count.
    for (int n = 0; n < 16; n++) EXPECT_EQ(pairMg(t.bishopMob[n]), pairEg(t.bishopMob[n])) << n;
    for (int n = 1; n < 32; n++) EXPECT_GT(pairEg(t.queenMob[n]), pairEg(t.queenMob[n - 1])) << n;
}

TEST_F(DefaultParams, SquareTables) {
    // Square value of a white e4 pawn is 140 / -10, on top of the pawn's 800 / 1050.
    expectPair(t.psq[White][Pawn][E4], 940, 1040, "pawn e4");
    expectPair(t.psq[White][Knight][A8], -55 * 30 + 3500, -40 * 12 + 3900, "knight a8");
    expectPair(t.psq[White][King][G1], -2 * 12, -80 * 12, "king g1");
    expectPair(t.psq[White][Bishop][D4], 10 * 14 + 3600, 3 * 14 + 4000, "bishop d4");
    expectPair(t.psq[White][Rook][H7], -3 * 16 + 5000, 2 * 12 + 6200, "rook h7");
    expectPair(t.psq[White][Queen][E5], 9 * 14 + 9800, 9 * 14 + 11800, "queen e5");
    EXPECT_EQ(t.psq[Black][Pawn][E5], pairNeg(t.psq[White][Pawn][E4]));

    for (int kind = 0; kind < 8; kind++)
        for (int sq = 0; sq < 64; sq++) {
            // Black sees the board mirrored and counts negative; every kind is file-symmetric.
            EXPECT_EQ(t.psq[Black][kind][sq], pairNeg(t.psq[White][kind][sq ^ 56])) << kind << " " << sq;
            EXPECT_EQ(t.psq[White][kind][sq], t.psq[White][kind][sq ^ 7]) << kind << " " << sq;
        }
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(t.psq[White][Occupied][sq], 0u);
        EXPECT_EQ(t.psq[Black][NoPiece][sq], 0u);
    }
    const int values[7] = {0, 105, 390, 400, 620, 1180, 0};
    for (int kind = 0; kind < 7; kind++) EXPECT_EQ(t.pieceValue[kind], values[kind]) << kind;
}

TEST_F(DefaultParams, PassedPawnTables) {
    expectPair(t.passerTable[White][E6], 614, 983, "white 6th rank");
    expectPair(t.passerTable[Black][E3], 614, 983, "black 6th rank");
    expectPair(t.passerTable[White][A2], 14, 23, "white 2nd rank");
    expectPair(t.passerTable[White][H7], 14 + 1000, 23 + 1600, "white 7th rank");
    for (int file = 0; file < 8; file++) {
        EXPECT_EQ(t.passerTable[White][file], 0u);
        EXPECT_EQ(t.passerTable[White][56 + file], 0u);
        EXPECT_EQ(t.passerTable[Black][file], 0u);
    }
    expectPair(t.passerFreeTable[White][E6], 245, 393, "free");      // 245.6, 393.2
    expectPair(t.passerStuckTable[White][E6], -61, -98, "stuck");    // -61.4, -98.3
    expectPair(t.candidateTable[White][E6], 460, 737, "candidate");  // 460.5, 737.25
    expectPair(t.passerKingTable[0], 0, 390, "king distance 0");
    expectPair(t.passerKingTable[7], 0, 0, "king distance 7");
}

TEST_F(DefaultParams, KingAndCountTables) {
    EXPECT_EQ(t.kingAttackTable[0], 0u);
    EXPECT_EQ(t.kingAttackTable[2], 0u);
    expectPair(t.kingAttackTable[3], 5, 0, "king attack 3");
    expectPair(t.kingAttackTable[41], 1521 * 5, 0, "king attack 41");
    EXPECT_EQ(t.kingAttackTable[95], t.kingAttackTable[41]);
    // g1 king behind f2 g2 h2: three shelter entries of rank 1, the g-pawn twice.
    EXPECT_EQ(pairMg(t.shelterTable[1]) * 4, 1080);
    expectPair(t.stormTable[0], 60, 0, "storm 0");
    expectPair(t.stormTable[5], 450, 0, "storm 5");

    EXPECT_EQ(t.islandTable[0], 0u);
    EXPECT_EQ(t.islandTable[0xFF], 0u);
    expectPair(t.islandTable[0x81], -30, -60, "two islands");
    expectPair(t.islandTable[0xA5], -90, -180, "four islands");
    expectPair(t.islandTable[0x55], -90, -180, "four islands");

    struct Count {
        const ScorePair* table;
        int k;
        int mg, eg;
        const char* name;
    };
    const Count counts[] = {
        {t.pdoubledTable, 2, -100, -160, "pdoubled"},
        {t.duofendedTable, 8, 160, 0, "duofended"},
        {t.isohTable, 1, -35, -35, "isoh"},
        {t.isooTable, 1, -140, -170, "isoo"},
        {t.pbkwdTable, 3, -105, -135, "pbkwd"},
        {t.blockedopenTable, 1, -60, -84, "blockedopen"},
        {t.pmobTable, 0, 0, 0, "pmob"},
        {t.minorbehindTable, 2, 72, 0, "minorbehind"},
        {t.bwpTable, 3, 60, 60, "bwp"},
        {t.bwpNegTable, 3, -60, -60, "bwpNeg"},
        {t.nwpTable, 0, -125, -125, "nwp 0"},
        {t.nwpTable, 8, 75, 75, "nwp 8"},
        {t.rwpTable, 8, -75, -75, "rwp"},
        {t.pthreatTable, 17, 1224, 2040, "pthreat"},
        {t.outpostTable, 4, 120, 120, "outpost"},
        {t.predundantTable, 17, 170, 170, "predundant"},
    };
    for (const Count& c : counts) expectPair(c.table[c.k], c.mg, c.eg, c.name);

    EXPECT_EQ(t.tempoTable[0], 20);
    EXPECT_EQ(t.tempoTable[12], 55);
    EXPECT_EQ(t.tempoTable[1], 23);  // (90 + 23 x 20) / 24 = 22.9
    for (int p = 24; p < 64; p++) EXPECT_EQ(t.tempoTable[p], 90) << p;
}

// A parameter too big for its lane wraps, and the derived values wrap with it.
TEST_F(DefaultParams, LargeParametersWrap) {
    t.params[P_islands] = makePair(1 << 29, -(1 << 29));
    buildEvalTables(t);
    expectPair(t.islandTable[0xA5], -(1 << 29), 1 << 29, "3 x 2^29 wraps");
}

// Extreme values everywhere: the build must stay free of overflow (checked by the sanitizer
// build) and keep every guard bit clear.
TEST_F(DefaultParams, ExtremeParametersBuildSafely) {
    const ScorePair extremes[] = {makePair(LaneMin, LaneMax), makePair(LaneMax, LaneMin),
                                  makePair(LaneMin, LaneMin)};
    for (ScorePair value : extremes) {
        for (ScorePair& p : t.params) p = value;
        buildEvalTables(t);
        for (int c = 0; c < 2; c++)
            for (int kind = 0; kind < 8; kind++)
                for (int sq = 0; sq < 64; sq++) ASSERT_EQ(t.psq[c][kind][sq] & PairGuards, 0u);
        for (ScorePair p : t.queenMob) ASSERT_EQ(p & PairGuards, 0u);
        for (ScorePair p : t.candidateTable[1]) ASSERT_EQ(p & PairGuards, 0u);
    }
}

// Caches know the parameters their entries were made with: a refresh keeps them for tables of
// the same parameters (however often rebuilt, in whatever record) and empties them for any other.
TEST_F(DefaultParams, CachesAreEmptiedForOtherParametersOnly) {
    EvalCaches& caches = testCaches();
    const auto fill = [&] {
        caches.pawns.entries[777].key = 42;
        caches.scores.entries[99].key = 43;
    };
    const auto kept = [&] {
        return caches.pawns.entries[777].key == 42 && caches.scores.entries[99].key == 43;
    };
    const auto emptied = [&] {
        return caches.pawns.entries[777].key == 0 && caches.scores.entries[99].key == 0;
    };
    refreshEvalCaches(caches, t);
    fill();
    buildEvalTables(t);
    refreshEvalCaches(caches, t);
    EXPECT_TRUE(kept());
    EvalTables same = {};
    defaultEvalTables(same);
    refreshEvalCaches(caches, same);
    EXPECT_TRUE(kept());

    t.params[P_outpost] = pairAdd(t.params[P_outpost], makePair(0, 1));
    buildEvalTables(t);
    refreshEvalCaches(caches, t);
    EXPECT_TRUE(emptied());
    fill();
    refreshEvalCaches(caches, same);
    EXPECT_TRUE(emptied());
}
