#include "eval/pawn_table.h"

#include "platform/platform.h"

// Probed at random like the hash table, so it too starts on a 2 MB page and asks for large ones
// before its first clearing touches it.
alignas(LargePageAlignment) PawnEntry PawnTable[PawnTableSize];
uint64_t PawnProbes;
uint64_t PawnHits;

void clearPawnTable() {
    static const bool Advised = (preferLargePages(PawnTable, sizeof PawnTable), true);
    (void)Advised;
    for (PawnEntry& entry : PawnTable) entry.key = 0;
}
