// The records the pawn and piece terms are filed in when the evaluation is taken apart
// (eval/trace.h): the groups of terms, and what the pawn structure and each side's pieces add up.
// tracePawns (eval/pawns.h) and tracePieces (eval/pieces.h) fill them through the code the
// evaluation runs.
#pragma once

#include <cstdint>

#include "board/types.h"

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
