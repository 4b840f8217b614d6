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

// The groups of the trace. Each holds one side's share, in that side's favour, so that white's
// groups minus black's, summed, are the pair evaluate blends.
enum TraceGroup : int {
    TraceMaterial,     // material and squares: the psq values of the side's men
    TracePawns,        // islands, doubled, attacked squares, isolated, duos, backward, candidates
    TracePassers,      // passed pawns: rank value, king distances to the stop square, free or stuck
    TraceKingSafety,   // shelter, storm and escape square of the own king; attack on the enemy king
    TraceMobility,     // knights, bishops, rooks and queens
    TraceRooks,        // rook files, the seventh rank, two rooks, queen with rook
    TracePawnCount,    // knights, bishops and rooks adjusted by the own pawns
    TraceThreats,      // enemy men attacked by own pawns
    TraceOutposts,     // knights, bishops and rooks no enemy pawn can ever attack
    TraceBlocked,      // enemy pawns whose square ahead is occupied
    TraceMinorBehind,  // knights and bishops directly behind an own pawn
    TraceBishopPair,
    TraceGroupCount
};

// One passed pawn with what it is worth. The enemy king's share goes to the other side.
struct PasserTrace {
    int square;
    ScorePair value;  // passerTable, counted with the pawn structure
    int ownDistance;  // king distances to the stop square
    int enemyDistance;
    ScorePair ownKing;      // passerKingTable[ownDistance], the owner's
    ScorePair enemyKing;    // passerKingTable[enemyDistance], the other side's
    bool advanced;          // on its fifth to seventh rank: the piece terms look at its next step
    bool stuck = false;     // (advanced only) the stop square is occupied or the step loses the pawn
    ScorePair advance = 0;  // (advanced only) passerFreeTable or passerStuckTable
};

// What evalPawns adds up, by side and group: white's shares minus black's are its score
// (tracePawns in eval/pawns.h fills it).
struct PawnTrace {
    ScorePair structure[2];  // [colour]: TracePawns
    ScorePair passed[2];     // passerTable values and king distances (to either side's passers)
    ScorePair king[2];       // shelter, storm, escape square
    uint8_t advanced[2][8];  // the pawn entry's passer lists
    PasserTrace passers[2][8];
    int passerCount[2];
};

// What evalPieces adds up for colour c, by group: the groups sum to its result (tracePieces in
// eval/pieces.h fills it). stuck[i] tells how c's i-th advanced passer fared and advance[i] what
// it got for it.
struct PieceTrace {
    ScorePair passed;  // advanced passers, free or stuck
    ScorePair mobility;
    ScorePair kingAttack;  // kingAttackTable[attackWeight]
    ScorePair rooks;       // rook7th, ropen, rhalf, rpair, qpair
    ScorePair pawnCount;   // nwp, bwp, rwp
    int attackWeight;      // before it is held to the table's last entry
    int signature;         // material signature, as evalPieces gives it
    bool stuck[8];
    ScorePair advance[8];  // passerFreeTable or passerStuckTable
};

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
