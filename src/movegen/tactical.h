// Capture, check and evasion generators for the tactical stages of the picker.
//
// All work for the side to move, are pseudo-legal (the caller drops a move that leaves its own
// king attacked) and produce promotions only as queen promotions. The enemy king counts as an
// enemy piece everywhere.
#pragma once

#include "board/move.h"
#include "board/position.h"

// Pawn captures (en passant included), pawn steps onto the last rank, then knight, bishop-or-queen
// (diagonal lines), rook-or-queen (orthogonal lines) and king captures.
int genCaptures(const Position& pos, Move* list);

// The captures plus the pawn and piece moves that give or may give check, direct or discovered.
// Blockers between a checking square and the enemy king are not looked at, so some quiet moves
// that turn out not to check come along. No castling, no under-promotions.
int genCapturesChecks(const Position& pos, Move* list);

// Answers to a check: king steps (attacked ones included), then captures of the checker and
// moves onto the squares between a slider and the king. Meaningful only in check.
int genEvasions(const Position& pos, Move* list);

// Own moves capturing on `target`: pawns, knights, king, bishops and queens, rooks and queens.
int genCapturesOf(const Position& pos, Move* list, int target);

// Own non-king moves landing on an empty square of `targets`: pawn steps, double steps, knights,
// bishops and queens, rooks and queens.
int genInterpositions(const Position& pos, Move* list, Bitboard targets);

// En-passant captures of the side to move, none when `ep` is empty.
int genEnPassant(const Position& pos, Move* list);
