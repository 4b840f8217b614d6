// The transposition table: one hash table of search results, shared by every worker of a search
// and probed with a position's full key by every node.
#pragma once

#include <cstdint>

#include "board/types.h"

// What a stored score says about the true score; an exact score is both bounds at once.
enum Bound : int {
    BoundUpper = 1,  // the search failed low: the true score is at most this
    BoundLower = 2,  // the search failed high: the true score is at least this
    BoundExact = BoundUpper | BoundLower,
};

// One slot, 16 bytes, as two 64-bit words written and read whole:
//   check  64 bits  the position's full key XOR data; key 0 (both words 0) marks an empty slot
//   data   64 bits  bits  0-15 score   search score; mate scores count plies from this node
//                   bits 16-31 move    low 16 bits of the move word (to, from, kind); 0 = none
//                   bits 32-47 depth   remaining depth in half-plies; quiescence stores 0 or -2
//                   bits 48-55 bound   a Bound: upper, lower or exact
//                   bits 56-63 age     table age when the slot was written
// A slot is taken for a key only when check XOR data gives that key: one written by another
// thread at the same moment, or half overwritten, gives another key and is never trusted.
struct HashEntry {
    uint64_t check;
    uint64_t data;
};
static_assert(sizeof(HashEntry) == 16);

// What a probe hands the node: a copy of the slot's data, which no later write can change.
struct TableEntry {
    int16_t score;
    uint16_t move;
    int16_t depth;
    uint8_t bound;
    uint8_t age;
};

inline uint64_t packEntry(int score, Move move, int depth, int bound, int age) {
    return uint64_t(uint16_t(score)) | uint64_t(uint16_t(move)) << 16 | uint64_t(uint16_t(depth)) << 32
         | uint64_t(uint8_t(bound)) << 48 | uint64_t(uint8_t(age)) << 56;
}

inline TableEntry unpackEntry(uint64_t data) {
    return {int16_t(uint16_t(data)), uint16_t(data >> 16), int16_t(uint16_t(data >> 32)), uint8_t(data >> 48),
            uint8_t(data >> 56)};
}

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

inline bool tablePresent(const TransTable& table) { return table.buckets != nullptr; }

// The Hash option's default and largest size. A browser's memory never shrinks once grown, so
// the web build has smaller ones and takes its table only when the first search needs it: a size
// set before then is the only one the page's memory ever holds.
#if defined(__EMSCRIPTEN__)
constexpr int HashDefaultMegabytes = 16;
constexpr int HashMaxMegabytes = 1024;
constexpr bool HashAtFirstSearch = true;
// The threaded web build's pool of thread workers, all loaded before the engine starts (CMake
// reads this line for emscripten's PTHREAD_POOL_SIZE), is the most threads its Threads option
// admits: a worker beyond the pool would load only through an event loop the engine never
// returns to.
constexpr int WebThreadPool = 4;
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

// Zeroes every bucket and sets the age to 0; an absent table is left alone. Never while a search
// runs.
void clear(TransTable& table);

// Starts a new generation: age = (age + 1) AND 255.
void nextAge(TransTable& table);

// Asks the processor to bring the key's bucket towards the cache, so that the probe a moment
// later need not wait for memory. Changes nothing; an absent table is left alone.
inline void prefetchBucket(const TransTable& table, uint64_t key) {
    if (table.buckets) __builtin_prefetch(&table.buckets[uint32_t(key) & table.indexMask]);
}

// A slot's words, each read and written whole (an atomic access, with no order asked for): other
// workers write the table as this one reads.
inline uint64_t loadWord(uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
inline void storeWord(uint64_t& word, uint64_t value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }

// The first slot of the key's bucket that holds exactly this key: true, with a copy of its data
// in entry. Changes nothing.
inline bool probe(const TransTable& table, uint64_t key, TableEntry& entry) {
    if (!table.buckets) return false;
    HashBucket& bucket = table.buckets[uint32_t(key) & table.indexMask];
#pragma GCC unroll 4
    for (HashEntry& slot : bucket.slot) {
        const uint64_t data = loadWord(slot.data);
        if ((loadWord(slot.check) ^ data) == key) {
            entry = unpackEntry(data);
            return true;
        }
    }
    return false;
}

// Records a search result. Scores outside +-HashScoreLimit are not stored. A slot that is
// empty or already holds the key is taken first (a 0 move keeps the slot's old move);
// otherwise the slot of an older search, or the shallowest one, is overwritten.
inline void store(TransTable& table, uint64_t key, int depth, int score, Bound bound, Move move) {
    if (score < -HashScoreLimit || score > HashScoreLimit || !table.buckets) return;
    HashBucket& bucket = table.buckets[uint32_t(key) & table.indexMask];
    const uint16_t move16 = uint16_t(move);
    const auto write = [&](HashEntry& slot, uint16_t slotMove) {
        const uint64_t data = packEntry(score, slotMove, depth, bound, int(table.age));
        storeWord(slot.data, data);
        storeWord(slot.check, key ^ data);
    };

    // Each slot's words are read once, so that the key and data judged are the ones compared.
    uint64_t datas[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++) {
        HashEntry& slot = bucket.slot[i];
        datas[i] = loadWord(slot.data);
        const uint64_t slotKey = loadWord(slot.check) ^ datas[i];
        if (slotKey != 0 && slotKey != key) continue;
        write(slot, move16 ? move16 : uint16_t(datas[i] >> 16));
        return;
    }

    // Bucket full of other positions: an earlier search's slot goes first, then the shallowest;
    // on a tie the earlier slot stays the one to replace.
    int victim = 0;
    for (int i = 1; i < 4; i++) {
        const TableEntry v = unpackEntry(datas[victim]), c = unpackEntry(datas[i]);
        const int value = 2 * (v.age == table.age) - 2 * (c.age == table.age) + (c.depth < v.depth);
        if (value > 0) victim = i;
    }
    write(bucket.slot[victim], move16);
}
