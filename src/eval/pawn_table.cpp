#include "eval/pawn_table.h"

alignas(64) PawnEntry PawnTable[PawnTableSize];
uint64_t PawnProbes;
uint64_t PawnHits;

void clearPawnTable() {
    for (PawnEntry& entry : PawnTable) entry.key = 0;
}
