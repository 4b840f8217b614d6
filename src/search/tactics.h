// Cheap tactical tests the search uses to decide what not to prune or reduce. None of them
// changes the position; all work from the empty-board line masks, Between and the occupancy.
#pragma once

#include "board/position.h"

// 1 when the side to move's piece on the move's from-square, standing on its to-square, attacks
// the enemy king directly. Sliders are blocked by the position before the move (the from-square
// included); discovered checks are not seen and a promoting pawn is tested as a pawn.
int givesCheck(const Position& pos, Move move);

// The exchange of see() with the victim and the first capturer valued pawn 2, knight 6,
// bishop 6, rook 9, queen 17, king 999 (later capturers keep the see() values).
int threatExchange(const Position& pos, Move move, int sideFlag);

// 0..17: the side to move's largest loss, in threatExchange units, if the opponent starts
// capturing one of its pieces; 15 when the opponent has a pawn one step from promotion. Looks at
// queens, rooks, bishops, knights, pawns in turn and stops early once a large loss is found.
int threatLevel(const Position& pos);

// Whether the move that produced pos threatens the side now to move: 2 for a strong attack (a
// pawn on a piece, a minor on a rook or queen, a rook on a queen), 1 when it threatens a capture
// that wins material, else 0.
int moveThreatens(const Position& pos);

// 1 when the threat move (side's best reply to a null move) is tied to side's last move: made by
// the piece that moved, aimed at the square it left, along a line it opened, or at a square that
// the piece it captured used to guard. pos is the position after the last move.
int threatConnected(const Position& pos, int side, Move last, Move threat);

// 1 when side's piece on square attacks target in pos (sliders need a clear line).
int pieceAttacks(const Position& pos, int side, int square, int target);
