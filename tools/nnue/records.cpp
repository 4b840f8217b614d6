/*
 * Converts between positions, training records and the 32 bytes a record takes in a file, and
 * hashes a record's position. Positions pass through PackedPosition, whose occupied and men fields
 * are copied unchanged, so both structs must keep one encoding of the men. The byte form is built
 * by shifts at fixed offsets, which encodeRecord and decodeRecord must share.
 */
#include "nnue/records.h"

#include <cstring>

#include "tuning/training.h"

TrainingRecord makeRecord(const Position& pos, int score, int result, uint32_t game) {
    const PackedPosition packed = packPosition(pos, result, score);
    TrainingRecord record = {};
    record.occupied = packed.occupied;
    std::memcpy(record.men, packed.men, sizeof record.men);
    record.score = packed.score;
    record.result = packed.result;
    record.side = packed.side;
    record.game = game;
    return record;
}

namespace {

void putLittle(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(value >> (8 * i));
}

uint64_t getLittle(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value |= uint64_t(at[i]) << (8 * i);
    return value;
}

// splitmix64's output function: every input bit reaches every output bit.
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

void encodeRecord(const TrainingRecord& record, uint8_t* bytes) {
    putLittle(bytes, record.occupied, 8);
    std::memcpy(bytes + 8, record.men, 16);
    putLittle(bytes + 24, uint16_t(record.score), 2);
    bytes[26] = record.result;
    bytes[27] = record.side;
    putLittle(bytes + 28, record.game, 4);
}

TrainingRecord decodeRecord(const uint8_t* bytes) {
    TrainingRecord record = {};
    record.occupied = getLittle(bytes, 8);
    std::memcpy(record.men, bytes + 8, 16);
    // Bytes FF FF read as 65535, which the cast to int16_t turns back into -1.
    record.score = int16_t(uint16_t(getLittle(bytes + 24, 2)));
    record.result = bytes[26];
    record.side = bytes[27];
    record.game = uint32_t(getLittle(bytes + 28, 4));
    return record;
}

void recordPosition(const TrainingRecord& record, Position& pos) {
    PackedPosition packed = {};
    packed.occupied = record.occupied;
    std::memcpy(packed.men, record.men, sizeof packed.men);
    packed.side = record.side & 1;
    packed.castling = 0x3F;  // every right gone
    packed.ep = NoEnPassant;
    packed.result = record.result;
    unpackPosition(packed, pos);
}

uint64_t recordKey(const TrainingRecord& record) {
    uint64_t menLow, menHigh;
    std::memcpy(&menLow, record.men, 8);
    std::memcpy(&menHigh, record.men + 8, 8);
    // Each word is mixed in before the next is added, so equal words in different fields do not
    // cancel as under a plain xor. Score, result and game stay out of the key.
    const uint64_t key = mix(mix(mix(mix(record.occupied) ^ record.side) ^ menLow) ^ menHigh);
    return key ? key : 1;
}
