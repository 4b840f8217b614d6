// The transposition table: one shared hash table of search results, probed with a position's
// full key by every search node.
#pragma once

#include <cstdint>

#include "board/types.h"

// One slot, 16 bytes:
//   key    64 bits  full key of the position; 0 marks an empty slot
//   score  16 bits  search score; mate scores count plies from this node, not from the root
//   move   16 bits  low 16 bits of the move word (to, from, kind); 0 = no move
//   depth  16 bits  remaining depth in half-plies; quiescence stores 0 or -2
//   bound   8 bits  a Bound: upper, lower or exact
//   age     8 bits  table age when the slot was written
// What a stored score says about the true score; an exact score is both bounds at once.
enum Bound : int {
    BoundUpper = 1,  // the search failed low: the true score is at most this
    BoundLower = 2,  // the search failed high: the true score is at least this
    BoundExact = BoundUpper | BoundLower,
};

struct HashEntry {
    uint64_t key;
    int16_t score;
    uint16_t move;
    int16_t depth;
    uint8_t bound;
    uint8_t age;
};
static_assert(sizeof(HashEntry) == 16);

// Four slots share one 64-byte bucket; slots fill from the first and hold a key at most once.
struct alignas(64) HashBucket {
    HashEntry slot[4];
};
static_assert(sizeof(HashBucket) == 64);

// The table descriptor. The bucket of a key is its low 32 bits AND indexMask. With buckets
// null the table is absent: every probe misses and every store is dropped.
struct TransTable {
    uint32_t bucketCount;  // a power of two, or 0 when no array was obtained
    uint32_t indexMask;    // bucketCount - 1
    uint32_t age;          // generation of the current search, 0..255
    HashBucket* buckets;
};

extern TransTable TT;  // the engine's one table; starts absent

inline bool tablePresent(const TransTable& table) { return table.buckets != nullptr; }

// The Hash option's default and largest size. A browser's memory never shrinks once grown, so
// the web build has smaller ones and takes its table only when the first search needs it: a size
// set before then is the only one the page's memory ever holds.
#if defined(__EMSCRIPTEN__)
constexpr int HashDefaultMegabytes = 16;
constexpr int HashMaxMegabytes = 1024;
constexpr bool HashAtFirstSearch = true;
#else
constexpr int HashDefaultMegabytes = 32;
constexpr int HashMaxMegabytes = 4096;
constexpr bool HashAtFirstSearch = false;
#endif
constexpr int HashScoreLimit = 32500;  // scores beyond +-this are never stored

// Buckets for a table of the given size: the smallest power of two not below
// trunc(0.51 x megabytes x 2^20 / 64). Sizes below 1 give 0; above HashMaxMegabytes count as that.
uint32_t hashBucketCount(int megabytes);

// A new descriptor with age 0 and an uncleared bucket array of hashBucketCount(megabytes)
// buckets, after logging the bucket count and the size in bytes. When the array cannot be
// obtained (or the size is below 1) the result is absent and its bucketCount is 0.
TransTable allocate(int megabytes);

// Frees the bucket array and marks the table absent; the other fields stay as they were.
void release(TransTable& table);

// Zeroes every bucket and sets the age to 0; an absent table is left alone.
void clear(TransTable& table);

// Starts a new generation: age = (age + 1) AND 255.
void nextAge(TransTable& table);

// Asks the processor to bring the key's bucket towards the cache, so that the probe a moment
// later need not wait for memory. Changes nothing; an absent table is left alone.
inline void prefetchBucket(const TransTable& table, uint64_t key) {
    if (table.buckets) __builtin_prefetch(&table.buckets[uint32_t(key) & table.indexMask]);
}

// The slot holding exactly this key, or null. Changes nothing.
HashEntry* probe(TransTable& table, uint64_t key);

// Records a search result. Scores outside +-HashScoreLimit are not stored. A slot that is
// empty or already holds the key is taken first (a 0 move keeps the slot's old move);
// otherwise the slot of an older search, or the shallowest one, is overwritten.
void store(TransTable& table, uint64_t key, int depth, int score, Bound bound, Move move);
