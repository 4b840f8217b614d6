// The network's training positions as docs/nnue.md lays them out: one 32-byte record a position,
// written by the self-play generator (tools/datagen.cpp) and read by the trainers. A file is
// nothing but records, so files join with cat and count by their size.
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int RecordBytes = 32;

// One record, its fields in file order. The men are the 4-bit codes colour x 8 + kind, one per
// set bit of occupied from a1 up, two to a byte, the first in the low half (packPosition's
// layout); the result is white's half points (WhiteWon, Drawn, BlackWon of tuning/training.h).
struct TrainingRecord {
    uint64_t occupied;
    uint8_t men[16];
    int16_t score;  // the search's score, centipawns from white's view
    uint8_t result;
    uint8_t side;   // side to move
    uint32_t game;  // the game's number within its file
};
static_assert(sizeof(TrainingRecord) == RecordBytes);

TrainingRecord makeRecord(const Position& pos, int score, int result, uint32_t game);

// The record as the file holds it, little-endian whatever the machine: bytes has room for
// RecordBytes.
void encodeRecord(const TrainingRecord& record, uint8_t* bytes);
TrainingRecord decodeRecord(const uint8_t* bytes);

// The record's position, as the FEN reader would make it from the placement and the side to
// move alone: no castling rights, no en-passant square, clocks 0, no parent.
void recordPosition(const TrainingRecord& record, Position& pos);

// A 64-bit hash of what the record keeps of its position (the men and the side to move), never
// 0: two records of one position have one key, whatever castling rights or en-passant square
// the positions they came from had.
uint64_t recordKey(const TrainingRecord& record);
