// Placeholder: the transposition-table owner replaces this file (keep these signatures).
#pragma once
#include <cstdint>
#include "board/types.h"

struct HashEntry {
    uint64_t key;
    int16_t score;
    uint16_t move;
    int16_t depth;
    uint8_t bound;
    uint8_t age;
};
struct HashBucket { HashEntry slot[4]; };
struct TransTable {
    uint32_t bucketCount;
    uint32_t indexMask;
    uint32_t age;
    HashBucket* buckets;
};
extern TransTable TT;
TransTable allocate(int megabytes);
void release(TransTable& table);
void clear(TransTable& table);
void nextAge(TransTable& table);
HashEntry* probe(TransTable& table, uint64_t key);
void store(TransTable& table, uint64_t key, int depth, int score, int bound, Move move);
