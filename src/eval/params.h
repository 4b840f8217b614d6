// The 44 evaluation parameters and the tables built from them.
//
// Nothing evaluates with a parameter directly: buildEvalTables turns a set of parameters into
// tables (material and square values, mobility curves, king-safety curves, passed-pawn values,
// multiples of per-count terms), and the evaluation only looks those up (board/score_pair.h has
// the pairs).
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int EvalParamCount = 44;

// Parameter indices, in the fixed order of EvalTables::params (the order the personality file uses).
// clang-format off
enum EvalParamIndex : int {
    P_pmob, P_nmob, P_bmob, P_rmob, P_ropen, P_rhalf, P_qmob, P_blockedopen, P_kppdist,
    P_ntabm, P_btabm, P_rtabm, P_qtabm, P_ktabm, P_luftp, P_ksarea, P_ksdefm, P_ksattm,
    P_pthreat, P_outpost, P_minorbehind, P_rook7th, P_pval, P_nval, P_bval, P_rval, P_qval,
    P_bpair, P_rpair, P_qpair, P_pdoubled, P_predundant, P_islands, P_isoh, P_isoo,
    P_duofended, P_pbkwd, P_passed, P_ppinc, P_ptabm, P_nwp, P_bwp, P_rwp, P_hmb,
};
// clang-format on

// A parameter's name (as written in a personality file) and its built-in default pair.
struct EvalParamInfo {
    const char* name;
    int mg;
    int eg;
};

extern const EvalParamInfo EvalParamTable[EvalParamCount];  // indexed by EvalParamIndex

// The parameters and every table built from them: what one evaluation reads. The engine owns
// one (its personality), and so may a tool or a test that evaluates with other parameters. The
// evaluation only looks the tables up; buildEvalTables makes them from `params`.
//
// Internal values are in tenths of a centipawn; every table called a pair holds ScorePair values.
struct EvalTables {
    ScorePair params[EvalParamCount];  // indexed by EvalParamIndex

    // Material plus square value of a piece, white positive: psq[colour][kind][square]. Kinds 0
    // and 7 are zero. Summed over the board it is the position's running material sum (psqSum).
    ScorePair psq[2][8][64];

    ScorePair islandTable[256];  // by file mask of one side's pawns: islands x (runs - 1)
    ScorePair knightMob[16];     // by number of moves; 0 at the pivot (6, 7, 8, 14)
    ScorePair bishopMob[16];
    ScorePair rookMob[16];
    ScorePair queenMob[32];
    ScorePair kingAttackTable[96];  // ksarea x t^2, t = min(max(i - 2, 0), 39)
    ScorePair passerKingTable[8];   // kppdist weight by king distance to a passer's stop square
    ScorePair shelterTable[8];      // ksdefm weight by relative rank of a shelter pawn
    ScorePair stormTable[8];        // ksattm weight by relative rank of a storming pawn

    // Multiples by a count k = 0..8 of the parameter they are named after.
    ScorePair pdoubledTable[9];
    ScorePair duofendedTable[9];
    ScorePair isohTable[9];
    ScorePair isooTable[9];
    ScorePair pbkwdTable[9];
    ScorePair blockedopenTable[9];
    ScorePair pmobTable[9];
    ScorePair minorbehindTable[9];
    ScorePair bwpTable[9];     // bwp x k
    ScorePair bwpNegTable[9];  // bwp x (-k)
    ScorePair nwpTable[9];     // nwp x (k - 5)
    ScorePair rwpTable[9];     // rwp x (k - 5)

    // Multiples by a count k = 0..17.
    ScorePair pthreatTable[18];
    ScorePair outpostTable[18];
    ScorePair predundantTable[18];

    int tempoTable[64];  // side-to-move bonus by game phase (phase above 24 counts as 24)

    ScorePair passerTable[2][64];       // passed-pawn value by colour and square
    ScorePair passerFreeTable[2][64];   // passerTable x 0.4, each lane truncated
    ScorePair passerStuckTable[2][64];  // passerTable x -0.1, each lane truncated
    ScorePair candidateTable[2][64];    // passerTable x 3 / 4, each lane truncated

    // Piece values in centipawns by kind (max of the two lanes / 10), 0 for none and the king.
    int pieceValue[7];

    // A hash of the parameters the tables were built from (never 0 once built), so that an
    // evaluator's caches know whether their entries were made with these parameters
    // (refreshEvalCaches): the same parameters always give the same evaluations.
    uint64_t fingerprint;
};

// The built-in defaults into params (EvalParamCount pairs).
void defaultEvalParams(ScorePair* params);

// Rebuilds every table of t from t.params and takes their fingerprint, so that an evaluator's
// caches made with other parameters are emptied before their next use: no evaluation computed
// with them survives. Scores a search stored with them are the caller's to empty (the
// transposition table).
void buildEvalTables(EvalTables& t);

// The built-in parameters and their tables.
void defaultEvalTables(EvalTables& t);

// The unshifted mobility curve: trunc(w * (sqrt(a + 1.5) - sqrt(1.5)) / (sqrt(b + 2) -
// sqrt(b + 1))) for pivot b and lane weight w, as an integer-valued double.
double mobilityCurve(int a, int b, int w);
