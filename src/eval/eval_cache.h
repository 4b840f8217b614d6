// The evaluation cache: the last score evaluate returned for each of 4096 key slots. Each search
// worker has one of its own.
#pragma once

#include <cstdint>

struct EvalCacheEntry {
    uint64_t key;    // full position key; 0 = empty
    int32_t score;   // centipawns from the side to move's view
    int32_t unused;  // pads the entry to 16 bytes
};
static_assert(sizeof(EvalCacheEntry) == 16);

constexpr int EvalCacheSize = 4096;
constexpr uint64_t EvalCacheMask = EvalCacheSize - 1;

struct EvalCache {
    alignas(64) EvalCacheEntry entries[EvalCacheSize];  // index = key & EvalCacheMask, always replaced
};

// Empties the cache (every key 0).
void clearEvalCache(EvalCache& cache);
