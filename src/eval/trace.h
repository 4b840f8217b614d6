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

    int phase;  // the position's phase; g is phase held to 24
    int g;
    double bishopScale;  // opposite-coloured bishops
    bool oppositeBishops;
    int weighted;  // g x mg + (24 - g) x eg of the total, in wrapping 32-bit arithmetic
    int blended;   // trunc(bishopScale x weighted)
    EndingCase ending;
    double endingFactor;  // 1 when the ending leaves the blend as it is
    int scaled;           // after the drawish-ending scale
    int perTwentyFour;    // scaled / 24, rounded: tenths of a centipawn, white's view
    int tempo;            // tempoTable[g], the side to move's
    int tenths;           // side to move's view with its tempo
    int score;            // centipawns, side to move's view: what evaluate returns
};

// Fills trace for pos and returns trace.score, the score evaluate(pos) gives.
int traceEvaluate(const Position& pos, EvalTrace& trace);
