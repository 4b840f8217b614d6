// Pawn structure, king shelter and pawn storms: everything that depends only on the pawns and
// the two kings, cached in the pawn table under the position's pawnkey.
#pragma once

#include "board/position.h"
#include "eval/params.h"
#include "eval/pawn_table.h"

struct PawnTrace;

// Pawn-and-king score under the tables t, white's structure minus black's, from the table where it can. `entry` is
// pointed at the table entry that holds the score and the lists of advanced passers (white on
// ranks 5-7, black on ranks 2-4); the caller only reads it, and it stays valid until another
// pawnkey lands on the same index. Counts every call in table.probes and every answer from the
// table in table.hits.
ScorePair evalPawns(const Position& pos, const EvalTables& t, PawnTable& table, PawnEntry*& entry);

// Computes the entry of pos afresh into entry (its key, score and passer lists), without a table.
void fillPawnEntry(const Position& pos, const EvalTables& t, PawnEntry& entry);

// The terms of evalPawns one by one, by side and group (eval/term_trace.h), through the same code:
// white's shares minus black's are evalPawns' score, and out.advanced holds its passer lists.
// Neither reads nor fills the pawn table. For the evaluation trace; the search never calls it.
void tracePawns(const Position& pos, const EvalTables& t, PawnTrace& out);
