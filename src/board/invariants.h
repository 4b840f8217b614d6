// The invariants of a Position, checked against values computed from scratch: what debug builds
// test after every make-move, and what the tests and fuzz targets test of every position the
// engine keeps.
#pragma once

#include "board/position.h"

// Why the incremental state of pos disagrees with its boards, or null when it agrees: the piece
// boards are disjoint, each colour's occupancy is the union of its kinds, a Chess960 record's
// unmarked castling squares are its king's and one or two rooks' (one each side), and key,
// pawnkey and phase equal their from-scratch values. Holds for every record make-move produces,
// legal or not.
const char* inconsistency(const Position& pos);

// Why pos is not a position the engine may keep and search, or null: consistent as above, one
// king a side, no pawn on the first or last rank, the side not to move not in check, incheck
// right, and an en-passant square (if any) on the rank behind a pawn that just moved two squares.
const char* positionFault(const Position& pos);
