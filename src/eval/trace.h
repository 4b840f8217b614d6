// The evaluation taken apart: every group of terms for each side, and each step from the summed
// pair to the centipawns evaluate returns. The eval tool prints it; the search never calls it.
//
// The pawn and piece terms come from the code evalPawns and evalPieces run (tracePawns in
// pawns.cpp, tracePieces in pieces.cpp), with each term filed by side and group as it is added;
// the material, the board-wide terms and the scale steps are taken from the same tables and
// functions evaluate uses. The trace neither reads nor fills the pawn table or the evaluation
// cache.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/term_trace.h"

struct EvalTrace {
    bool kpk;      // king and pawn versus king: the bitbase answers and no term below is used
    int kpkValue;  // (kpk only) the bitbase's value in centipawns, white's view

    ScorePair group[TraceGroupCount][2];  // [group][colour], in that colour's favour
    ScorePair total;                      // white's groups minus black's: the pair blended
    PawnTrace pawns;
    PieceTrace pieces[2];
    int pawnCount[2];

    int phase;  // the position's phase
    bool oppositeBishops;
    int weighted;      // g x mg + (24 - g) x eg of the total, in wrapping 32-bit arithmetic
    ScoreSteps steps;  // from the total to the centipawns, as evaluate takes them
    int score;         // centipawns, side to move's view: what evaluate returns
};

// Fills trace for pos under the tables t and returns trace.score, the score evaluate(pos, t)
// gives.
int traceEvaluate(const Position& pos, const EvalTables& t, EvalTrace& trace);
