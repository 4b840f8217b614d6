// The network's training positions from the engine's side: a record made from a position (the
// self-play generator, tools/datagen.cpp, writes them), written and read byte by byte, and the
// position a record holds.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "nnue/record.h"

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
