// One training position as docs/nnue.md lays it out, 32 bytes: what the self-play generator writes
// (tools/nnue/records.h) and the trainer reads (tools/nnue/network.h). A file is nothing but
// records, so files join with cat and count by their size.
#pragma once

#include <cstdint>

constexpr int RecordBytes = 32;

// The fields in file order. The men are the 4-bit codes colour x 8 + kind, one per set bit of
// occupied from a1 up, two to a byte, the first in the low half; the result is white's half
// points: 2 white won, 1 drawn, 0 black won.
struct TrainingRecord {
    uint64_t occupied;
    uint8_t men[16];
    int16_t score;  // the search's score, centipawns from white's view
    uint8_t result;
    uint8_t side;   // side to move
    uint32_t game;  // the game's number within its file
};
static_assert(sizeof(TrainingRecord) == RecordBytes);

// The code of the man with index i among the record's men.
inline int manCode(const TrainingRecord& r, int i) { return r.men[i / 2] >> (i % 2 * 4) & 15; }
