// The 44 evaluation parameters and the tables built from them.
//
// Nothing evaluates with a parameter directly: initEvalTables turns EvalParams into the tables
// below (material and square values, mobility curves, king-safety curves, passed-pawn values,
// multiples of per-count terms), and the evaluation only looks those up. Internal values are in
// tenths of a centipawn; every table called a pair holds ScorePair values (board/score_pair.h).
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int EvalParamCount = 44;

// Parameter indices, in the fixed order of EvalParams (the order the personality file uses).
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

// The current parameters; they hold the built-in defaults until a personality file is read.
extern ScorePair EvalParams[EvalParamCount];

// Puts the built-in defaults back into EvalParams (the tables are not rebuilt).
void resetEvalParams();

// Rebuilds every table below (and psqTable) from EvalParams and counts a new generation of them,
// so that every evaluator's caches are emptied before their next use (refreshEvalCaches): no
// evaluation computed with older parameters survives. Scores the search stored with them are the
// caller's to empty (the transposition table).
void initEvalTables();

// How many times the tables were built; written only by initEvalTables, never during a search.
extern uint32_t EvalTablesGeneration;

// The unshifted mobility curve: trunc(w * (sqrt(a + 1.5) - sqrt(1.5)) / (sqrt(b + 2) -
// sqrt(b + 1))) for pivot b and lane weight w, as an integer-valued double.
double mobilityCurve(int a, int b, int w);

// initEvalTables also fills psqTable (board/psq.h), the material-and-square values that
// make-move and the FEN reader add up.

extern ScorePair islandTable[256];  // by file mask of one side's pawns: islands x (runs - 1)
extern ScorePair knightMob[16];     // by number of moves; 0 at the pivot (6, 7, 8, 14)
extern ScorePair bishopMob[16];
extern ScorePair rookMob[16];
extern ScorePair queenMob[32];
extern ScorePair kingAttackTable[96];  // ksarea x t^2, t = min(max(i - 2, 0), 39)
extern ScorePair passerKingTable[8];   // kppdist weight by king distance to a passer's stop square
extern ScorePair shelterTable[8];      // ksdefm weight by relative rank of a shelter pawn
extern ScorePair stormTable[8];        // ksattm weight by relative rank of a storming pawn

// Multiples by a count k = 0..8 of the parameter they are named after.
extern ScorePair pdoubledTable[9];
extern ScorePair duofendedTable[9];
extern ScorePair isohTable[9];
extern ScorePair isooTable[9];
extern ScorePair pbkwdTable[9];
extern ScorePair blockedopenTable[9];
extern ScorePair pmobTable[9];
extern ScorePair minorbehindTable[9];
extern ScorePair bwpTable[9];     // bwp x k
extern ScorePair bwpNegTable[9];  // bwp x (-k)
extern ScorePair nwpTable[9];     // nwp x (k - 5)
extern ScorePair rwpTable[9];     // rwp x (k - 5)

// Multiples by a count k = 0..17.
extern ScorePair pthreatTable[18];
extern ScorePair outpostTable[18];
extern ScorePair predundantTable[18];

extern int tempoTable[64];  // side-to-move bonus by game phase (phase above 24 counts as 24)

extern ScorePair passerTable[2][64];       // passed-pawn value by colour and square
extern ScorePair passerFreeTable[2][64];   // passerTable x 0.4, each lane truncated
extern ScorePair passerStuckTable[2][64];  // passerTable x -0.1, each lane truncated
extern ScorePair candidateTable[2][64];    // passerTable x 3 / 4, each lane truncated

// Piece values in centipawns by kind (max of the two lanes / 10), 0 for none and the king.
extern int pieceValue[7];
