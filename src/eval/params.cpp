/*
 * Turns the evaluation's tunable weights, each a middlegame and an endgame value packed in one
 * ScorePair, into tables that are looked up by count, square, rank, file mask or phase. Everything
 * flows one way: the defaults are copied into t.params, and buildEvalTables derives the tables and
 * a fingerprint from whatever t.params holds then. After changing a weight, call buildEvalTables
 * again, or the tables and the fingerprint still describe the old weights. The piece-square tables
 * are built in stages whose order matters: White's squares, Black's mirror of them, then the piece
 * values.
 */
#include "eval/params.h"

#include <bit>
#include <cmath>

#include "board/score_pair.h"

// Rows are matched to the P_ indices by position alone, so a row and its index must move together.
// The rows pval to qval must also stay adjacent and in the order of the piece kinds, because
// buildEvalTables reaches them as P_pval + kind - Pawn.
const EvalParamInfo EvalParamTable[EvalParamCount] = {
    {"pmob", 36, 115},      {"nmob", 58, 50},     {"bmob", 54, 54},       {"rmob", 24, 48},
    {"ropen", 180, 180},    {"rhalf", 50, 70},    {"qmob", 18, 26},       {"blockedopen", -60, -84},
    {"kppdist", 0, 30},     {"ntabm", 30, 12},    {"btabm", 14, 14},      {"rtabm", 16, 12},
    {"qtabm", 14, 14},      {"ktabm", 12, 12},    {"luftp", -108, -180},  {"ksarea", 5, 0},
    {"ksdefm", 10, 0},      {"ksattm", 10, 0},    {"pthreat", 72, 120},   {"outpost", 30, 30},
    {"minorbehind", 36, 0}, {"rook7th", 65, 175}, {"pval", 800, 1050},    {"nval", 3500, 3900},
    {"bval", 3600, 4000},   {"rval", 5000, 6200}, {"qval", 9800, 11800},  {"bpair", 300, 500},
    {"rpair", -125, -175},  {"qpair", -80, -120}, {"pdoubled", -50, -80}, {"predundant", 10, 10},
    {"islands", -30, -60},  {"isoh", -35, -35},   {"isoo", -140, -170},   {"duofended", 20, 0},
    {"pbkwd", -35, -45},    {"passed", 14, 23},   {"ppinc", 100, 160},    {"ptabm", 10, 10},
    {"nwp", 25, 25},        {"bwp", 20, 20},      {"rwp", -25, -25},      {"hmb", 90, 20},
};

void defaultEvalParams(ScorePair* params) {
    for (int i = 0; i < EvalParamCount; i++) params[i] = makePair(EvalParamTable[i].mg, EvalParamTable[i].eg);
}

namespace {

// A pair from two 64-bit lane values, each cut to its low 31 bits.
ScorePair widePair(int64_t mg, int64_t eg) {
    // The masks keep a negative lane from spilling over: an endgame value of -1 widens to 64 set
    // bits and would otherwise overwrite the middlegame lane.
    return ((uint64_t(mg) & PairLaneBits) << 32) | (uint64_t(eg) & PairLaneBits);
}

// Each lane of p times a fraction, truncated toward zero.
ScorePair pairFraction(ScorePair p, double f) {
    return widePair(int64_t(std::trunc(pairMg(p) * f)), int64_t(std::trunc(pairEg(p) * f)));
}

// Square values before the multipliers, files a..d of each rank (e..h mirror them), as mg, eg.
// Order: knight, bishop, rook, queen, king.
constexpr int BaseSquare[5][8][4][2] = {
    // knight
    {
        {{-15, -15}, {-12, -12}, {-10, -10}, {-9, -9}},
        {{-10, -10}, {-7, -7}, {-5, -5}, {-4, -4}},
        {{-7, -7}, {-3, -3}, {-1, -1}, {0, 0}},
        {{-5, -5}, {-1, -1}, {2, 2}, {3, 3}},
        {{-4, -4}, {0, 0}, {3, 3}, {5, 5}},
        {{-4, -4}, {0, 0}, {3, 3}, {5, 5}},
        {{-5, -5}, {-1, -1}, {2, 2}, {3, 3}},
        {{-55, -40}, {-3, -3}, {-1, -1}, {0, 0}},
    },
    // bishop
    {
        {{-3, -1}, {-6, -2}, {-8, -3}, {-9, -3}},
        {{-5, -2}, {2, 1}, {2, 1}, {-1, 0}},
        {{-6, -2}, {3, 1}, {5, 2}, {4, 1}},
        {{-6, -2}, {1, 0}, {5, 2}, {10, 3}},
        {{-7, -2}, {0, 0}, {4, 1}, {9, 3}},
        {{-7, -2}, {4, 1}, {6, 2}, {5, 2}},
        {{-6, -2}, {3, 1}, {5, 2}, {2, 1}},
        {{-4, -1}, {-5, -2}, {-5, -2}, {-4, -1}},
    },
    // rook
    {
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 1}, {-1, 1}, {2, 1}, {5, 1}},
        {{-3, 2}, {0, 2}, {3, 2}, {6, 2}},
        {{-3, 2}, {0, 2}, {3, 2}, {6, 2}},
        {{-3, 0}, {0, 0}, {3, 0}, {6, 0}},
    },
    // queen
    {
        {{-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}},
        {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},
        {{-6, -6}, {0, 0}, {5, 5}, {5, 5}},
        {{-6, -6}, {0, 0}, {5, 5}, {9, 9}},
        {{-6, -6}, {0, 0}, {5, 5}, {9, 9}},
        {{-6, -6}, {0, 0}, {5, 5}, {5, 5}},
        {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},
        {{-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}},
    },
    // king
    {
        {{-8, -100}, {-2, -80}, {-32, -68}, {-53, -64}},
        {{-13, -72}, {-7, -52}, {-36, -40}, {-56, -36}},
        {{-29, -52}, {-23, -32}, {-51, -20}, {-70, -16}},
        {{-36, -40}, {-30, -20}, {-57, -8}, {-75, -4}},
        {{-43, -36}, {-37, -16}, {-63, -4}, {-80, 0}},
        {{-50, -40}, {-44, -20}, {-69, -8}, {-86, -4}},
        {{-57, -52}, {-51, -32}, {-75, -20}, {-91, -16}},
        {{-64, -72}, {-58, -52}, {-81, -40}, {-97, -36}},
    },
};

// Indexed like the first dimension of BaseSquare, so both must keep the order knight to king.
constexpr int BaseMultiplier[5] = {P_ntabm, P_btabm, P_rtabm, P_qtabm, P_ktabm};

// Pawn square values: file vectors for each lane and one rank vector.
constexpr int PawnFileMg[8] = {-12, -2, 4, 10, 10, 4, -2, -12};
constexpr int PawnFileEg[8] = {3, 1, -1, -3, -3, -1, 1, 3};
constexpr int PawnRank[8] = {0, -1, 0, 2, 4, 6, 6, 0};

constexpr int PasserKingWeight[8] = {13, 9, 6, 4, 3, 2, 1, 0};
constexpr int ShelterWeight[8] = {0, 27, 22, 10, 5, 0, 0, 0};
constexpr int StormWeight[8] = {6, 0, 0, 6, 13, 45, 0, 0};

// Number of maximal runs of consecutive set bits in an 8-bit file mask.
int fileRuns(int mask) { return std::popcount(unsigned(mask & ~(mask << 1)) & 0xFFu); }

// Mobility table of parameter w around pivot b: curve(n) - curve(b), lane by lane.
void buildMobility(const EvalTables& t, ScorePair* table, int size, int index, int pivot) {
    // The pivot serves twice: it sets the curve's scale, and its value is subtracted so that the
    // entry at the pivot is 0. With nmob's 58 and pivot 6 the curve gives 0, 480 and 536 at n = 0,
    // 6 and 7, so the middlegame entries are -480, 0 and 56.
    const int mg = pairMg(t.params[index]);
    const int eg = pairEg(t.params[index]);
    const double mgAtPivot = mobilityCurve(pivot, pivot, mg);
    const double egAtPivot = mobilityCurve(pivot, pivot, eg);
    for (int n = 0; n < size; n++)
        table[n] = widePair(int64_t(mobilityCurve(n, pivot, mg) - mgAtPivot),
                            int64_t(mobilityCurve(n, pivot, eg) - egAtPivot));
}

// Entry k is the parameter times sign x (k - offset). With offset 5 and a weight of 25, the
// entries run from -125 at k = 0 through 0 at k = 5 to 75 at k = 8.
void buildCounts(const EvalTables& t, ScorePair* table, int size, int index, int offset, int sign) {
    for (int k = 0; k < size; k++) table[k] = pairScaleInt(t.params[index], sign * (k - offset));
}

void buildPawnSquares(EvalTables& t) {
    const int64_t mg = pairMg(t.params[P_ptabm]);
    const int64_t eg = pairEg(t.params[P_ptabm]);
    for (int sq = 0; sq < 64; sq++) {
        const int file = fileOf(sq);
        const int rank = rankOf(sq);
        int64_t mgValue = mg * (PawnFileMg[file] + PawnRank[rank]);
        // Only the rank term is doubled, and only in the middlegame lane. On d4 with a weight of
        // 10, that lane is 10 x (10 + 2) + 10 x 2 = 140, while the endgame lane is 10 x (-3 + 2) =
        // -10.
        if (file == 3 || file == 4) mgValue += mg * PawnRank[rank];  // centre pawns count twice
        t.psq[White][Pawn][sq] = widePair(mgValue, eg * (PawnFileEg[file] + PawnRank[rank]));
    }
}

void buildPieceSquares(EvalTables& t) {
    for (int piece = 0; piece < 5; piece++) {
        const int kind = Knight + piece;
        for (int sq = 0; sq < 64; sq++) {
            // Folds files e to h onto d to a, since BaseSquare stores half a board: file 6 reads
            // column 1.
            const int file = fileOf(sq) < 4 ? fileOf(sq) : 7 - fileOf(sq);
            const int* base = BaseSquare[piece][rankOf(sq)][file];
            t.psq[White][kind][sq] = pairScale(makePair(base[0], base[1]), t.params[BaseMultiplier[piece]]);
        }
    }
}

}  // namespace

// Grows with the square root of a and is 0 at a = 0. The divisor is about the size of one step of
// the root near b, so one more unit there is worth roughly w, and less further on.
double mobilityCurve(int a, int b, int w) {
    return std::trunc(w * (std::sqrt(a + 1.5) - std::sqrt(1.5)) / (std::sqrt(b + 2.0) - std::sqrt(b + 1.0)));
}

// Reads t.params, which must be filled beforehand, and overwrites the tables, so it can be run
// again on the same object.
void buildEvalTables(EvalTables& t) {
    const ScorePair* param = t.params;
    for (int mask = 0; mask < 256; mask++) {
        const int runs = fileRuns(mask);
        // Only runs beyond the first count. The test keeps an empty mask, which has 0 runs, at 0
        // instead of -1. Mask 0b11011 has two runs and scores the parameter once.
        t.islandTable[mask] = pairScaleInt(param[P_islands], runs > 1 ? runs - 1 : 0);
    }

    buildMobility(t, t.knightMob, 16, P_nmob, 6);
    buildMobility(t, t.bishopMob, 16, P_bmob, 7);
    buildMobility(t, t.rookMob, 16, P_rmob, 8);
    buildMobility(t, t.queenMob, 32, P_qmob, 14);

    for (int i = 0; i < 96; i++) {
        // The first three entries are 0, then the value grows with the square of i - 2 until k
        // stops at 39, from i = 41 on. With ksarea at 5, i = 10 gives k = 8 and 5 x 64 = 320.
        const int k = i <= 2 ? 0 : (i - 2 < 39 ? i - 2 : 39);
        t.kingAttackTable[i] = pairScaleInt(param[P_ksarea], k * k);
    }
    for (int d = 0; d < 8; d++) t.passerKingTable[d] = pairScaleInt(param[P_kppdist], PasserKingWeight[d]);

    // Nine entries cover counts 0 to 8, and the 18-entry tables below cover 0 to 17; an index must
    // stay within them.
    buildCounts(t, t.pdoubledTable, 9, P_pdoubled, 0, 1);
    buildCounts(t, t.duofendedTable, 9, P_duofended, 0, 1);
    buildCounts(t, t.isohTable, 9, P_isoh, 0, 1);
    buildCounts(t, t.isooTable, 9, P_isoo, 0, 1);
    buildCounts(t, t.pbkwdTable, 9, P_pbkwd, 0, 1);
    buildCounts(t, t.blockedopenTable, 9, P_blockedopen, 0, 1);
    buildCounts(t, t.pmobTable, 9, P_pmob, 0, 1);
    buildCounts(t, t.minorbehindTable, 9, P_minorbehind, 0, 1);
    buildCounts(t, t.bwpTable, 9, P_bwp, 0, 1);
    buildCounts(t, t.bwpNegTable, 9, P_bwp, 0, -1);
    buildCounts(t, t.nwpTable, 9, P_nwp, 5, 1);
    buildCounts(t, t.rwpTable, 9, P_rwp, 5, 1);

    buildCounts(t, t.pthreatTable, 18, P_pthreat, 0, 1);
    buildCounts(t, t.outpostTable, 18, P_outpost, 0, 1);
    buildCounts(t, t.predundantTable, 18, P_predundant, 0, 1);

    // The bonus moves from the endgame value at phase 0 to the middlegame value at phase 24.
    for (int p = 0; p < 64; p++) {
        // Phases above 24 are held at 24, so the endgame weight 24 - g never goes negative. With
        // hmb at 90 and 20, phase 12 gives (12 x 90 + 12 x 20) / 24 = 55.
        const int64_t g = p < 24 ? p : 24;
        const int64_t x = g * pairMg(param[P_hmb]) + (24 - g) * pairEg(param[P_hmb]);
        t.tempoTable[p] = int(std::trunc(double(x) * (1.0 / 24) + 0.5));
    }

    for (int r = 0; r < 8; r++) {
        t.shelterTable[r] = pairScaleInt(param[P_ksdefm], ShelterWeight[r]);
        t.stormTable[r] = pairScaleInt(param[P_ksattm], StormWeight[r]);
    }

    // The builders below assign only the rows from Pawn to King, so this is what gives any other
    // row a defined value.
    for (auto& colour : t.psq)
        for (auto& kind : colour)
            for (ScorePair& entry : kind) entry = 0;

    // Passed pawns gain the triangular numbers of ppinc as they advance.
    ScorePair rankValue[8];
    rankValue[0] = rankValue[7] = 0;
    constexpr int Steps[6] = {0, 0, 1, 3, 6, 10};
    // With the default weights, rank index 4 gets 14 + 3 x 100 = 314 and 23 + 3 x 160 = 503. The
    // first and last ranks stay 0, as no pawn stands there.
    for (int r = 1; r < 7; r++)
        rankValue[r] = pairAdd(param[P_passed], pairScaleInt(param[P_ppinc], Steps[r - 1]));
    for (int sq = 0; sq < 64; sq++) {
        t.passerTable[White][sq] = rankValue[rankOf(sq)];
        t.passerTable[Black][sq] = rankValue[7 - rankOf(sq)];
    }
    for (int c = 0; c < 2; c++) {
        for (int sq = 0; sq < 64; sq++) {
            const ScorePair p = t.passerTable[c][sq];
            // All three variants drop the fraction toward zero: from 314 they give 125, -31 and
            // 235.
            t.passerFreeTable[c][sq] = pairFraction(p, 0.4);
            t.passerStuckTable[c][sq] = pairFraction(p, -0.1);
            t.candidateTable[c][sq] = widePair(int64_t(pairMg(p)) * 3 / 4, int64_t(pairEg(p)) * 3 / 4);
        }
    }

    buildPawnSquares(t);
    buildPieceSquares(t);
    // Black's entry is the negated White entry of the square with its rank flipped (sq ^ 56 keeps
    // the file), so psq scores are from White's view. This must run before the piece values are
    // added: the later loop subtracts them for Black itself, and they would otherwise count twice.
    for (int kind = Pawn; kind <= King; kind++)
        for (int sq = 0; sq < 64; sq++) t.psq[Black][kind][sq] = pairNeg(t.psq[White][kind][sq ^ 56]);

    t.pieceValue[0] = 0;
    for (int kind = Pawn; kind <= Queen; kind++) {
        const ScorePair v = param[P_pval + kind - Pawn];
        // A single plain number per kind: the larger lane divided by 10, so the default pawn gives
        // 1050 / 10 = 105.
        t.pieceValue[kind] = (pairMg(v) > pairEg(v) ? pairMg(v) : pairEg(v)) / 10;
    }
    t.pieceValue[King] = 0;

    for (int kind = Pawn; kind <= Queen; kind++) {
        const ScorePair v = param[P_pval + kind - Pawn];
        for (int sq = 0; sq < 64; sq++) {
            t.psq[White][kind][sq] = pairAdd(t.psq[White][kind][sq], v);
            t.psq[Black][kind][sq] = pairSub(t.psq[Black][kind][sq], v);
        }
    }

    // FNV-1a over the parameters' bytes.
    uint64_t hash = 0xCBF29CE484222325ULL;
    // Taking the bytes by shifts, lowest first, makes the result independent of the machine's byte
    // order.
    for (ScorePair p : t.params)
        for (int b = 0; b < 8; b++) hash = (hash ^ ((p >> (8 * b)) & 0xFF)) * 0x100000001B3ULL;
    // Setting the low bit keeps the fingerprint from ever being 0.
    t.fingerprint = hash | 1;
}

// The parameters must be written first, since the build reads them.
void defaultEvalTables(EvalTables& t) {
    defaultEvalParams(t.params);
    buildEvalTables(t);
}
