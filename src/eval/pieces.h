// Piece terms of one side: advanced passers that can or cannot step forward, mobility, the
// attack on the enemy king, pawn-count adjustments, rook files and the seventh rank, and the
// redundancy of two rooks or of queen and rook.
#pragma once

#include "board/position.h"
#include "eval/params.h"
#include "eval/pawn_table.h"

struct PieceTrace;

// Light and dark squares (a1 is dark).
constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;
constexpr Bitboard LightSquares = ~DarkSquares;

// The piece terms of colour c as a pair (in c's favour when positive). `entry` is the pawn-table
// entry of the position, whose passer list of colour c is examined; `signature` receives c's
// material signature: 24 per knight, 28 per bishop, 40 per rook, 72 per queen.
ScorePair evalPieces(const Position& pos, const EvalTables& t, int c, const PawnEntry& entry, int& signature);

// The terms of evalPieces for colour c one by one, by group (eval/term_trace.h), through the same
// code: the groups sum to evalPieces' result. Only the passer lists of `entry` are read. For the
// evaluation trace; the search never calls it.
void tracePieces(const Position& pos, const EvalTables& t, int c, const PawnEntry& entry, PieceTrace& out);
