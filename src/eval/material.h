// The material-and-square sum: every man's value from the evaluation's psq table, white's view,
// as one pair. The search keeps it per ply and moves it along with each move (make-move does), so
// that a node's evaluation does not add up the board again.
#pragma once

#include "board/position.h"
#include "board/score_pair.h"
#include "eval/params.h"

// The values of colour c's men in pos, white's view (black's are negative).
inline ScorePair psqOfColour(const Position& pos, const EvalTables& t, int c) {
    ScorePair psq = 0;
    for (int k = Pawn; k <= King; k++)
        for (Bitboard b = pos.pieces[c][k]; b;) psq = pairAdd(psq, t.psq[c][k][popLowest(b)]);
    return psq;
}

// The sum of pos counted from its boards.
inline ScorePair psqSum(const Position& pos, const EvalTables& t) {
    return pairAdd(psqOfColour(pos, t, White), psqOfColour(pos, t, Black));
}
