/*
 * Empties the pawn table by zeroing keys; scores and passer lists remain.
 */
#include "eval/pawn_table.h"

void clearPawnTable(PawnTable& table) {
    for (PawnEntry& entry : table.entries) entry.key = 0;
}
