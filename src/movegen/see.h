// Static exchange evaluation: the material balance, in whole pawns, of the capture sequence on one
// square, each side taking with its least valuable piece and each free to stop.
#pragma once

#include "board/position.h"

// Values of the victim and of the piece making the first capture, indexed by kind (0 and 7: none).
// The exchange evaluator uses SeeValue; the threat test of tactics.h uses ThreatValue. Every
// later capturer is valued pawn 1, knight 3, bishop 3, rook 5, queen 10, king 999 in both.
extern const int32_t SeeValue[8];
extern const int32_t ThreatValue[8];

// Result of the exchange that starts with `move` (only its from- and to-square are read) for the
// side to move (sideFlag 0) or the other side (sideFlag 1), seen from the side making the first
// capture. With from == to it is what that side loses if the opponent starts capturing its piece
// on the square (0 or negative). Sliders behind other pieces join in as the line opens; on each
// turn only the lowest-numbered slider of a kind is looked at, and a blocked one passes its kind.
int exchangeValue(const Position& pos, Move move, int sideFlag, const int32_t* firstValue);

// The exchange with the SeeValue column: what the move picker, the evaluation and the searches use.
int see(const Position& pos, Move move, int sideFlag);
