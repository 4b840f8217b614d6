/*
 * Sums psq and phase from the piece boards, reading psqTable, which must be filled beforehand.
 */
#include "board/psq.h"

#include "board/score_pair.h"

ScorePair psqTable[2][8][64];

void computePsqPhase(Position& pos) {
    ScorePair psq = 0;
    int phase = 0;
    for (int c = White; c <= Black; c++)
        for (int k = Pawn; k <= King; k++)
            for (Bitboard b = pos.pieces[c][k]; b;) {
                // popLowest also removes the square from b, ending the loop.
                psq = pairAdd(psq, psqTable[c][k][popLowest(b)]);
                phase += PhaseWeight[k];
            }
    pos.psq = psq;
    pos.phase = phase;
}
