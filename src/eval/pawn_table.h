// The pawn table: results of the pawn-structure evaluation, keyed by the position's pawnkey
// (pawns and kings only), so that most evaluations find their pawn terms with one probe. Each
// search worker has one of its own.
#pragma once

#include <cstdint>

#include "board/types.h"

// One cached pawn evaluation. A passer list holds the squares of that colour's passed pawns on
// its fifth to seventh rank, in increasing square order; a 0 ends the list early (a1 can never
// hold such a pawn).
struct PawnEntry {
    uint64_t key;     // pawnkey the entry was computed for; 0 = empty
    ScorePair score;  // white's pawn-and-king structure minus black's
    uint8_t whitePassers[8];
    uint8_t blackPassers[8];
};
static_assert(sizeof(PawnEntry) == 32);

constexpr int PawnTableSize = 131072;  // 2^17 entries, 4 MB
constexpr uint64_t PawnTableMask = PawnTableSize - 1;

// Probed at random like the hash table: its owner (a search worker) puts it at the start of a
// block that starts on a large page where the system gives them.
struct PawnTable {
    PawnEntry entries[PawnTableSize];  // index = pawnkey & PawnTableMask, always replaced
    uint64_t probes;                   // every probe, never reset
    uint64_t hits;                     // probes answered from the table, never reset
};

// Empties the table (every key 0); the counters are kept.
void clearPawnTable(PawnTable& table);
