#include "search/tt.h"

#include <cstring>

#include "frame/log.h"
#include "platform/platform.h"

TransTable TT;

uint32_t hashBucketCount(int megabytes) {
    if (megabytes < 1) return 0;
    if (megabytes > HashMaxMegabytes) megabytes = HashMaxMegabytes;
    // The 0.51 brings a power-of-two size to exactly that size and others to the nearer one.
    const uint64_t wanted = uint64_t(0.51 * (double(megabytes) * (1 << 20) / sizeof(HashBucket)));
    uint32_t count = 1;
    while (count < wanted) count <<= 1;
    return count;
}

TransTable allocate(int megabytes) {
    TransTable table{};
    const uint32_t count = hashBucketCount(megabytes);
    if (count == 0) return table;
    const uint64_t bytes = uint64_t(count) * sizeof(HashBucket);
    writeLog("Total hash entries: %d\n", int(count));
    writeLog("Total size used: %llu\n", static_cast<unsigned long long>(bytes));
    void* memory = allocateAligned(alignof(HashBucket), bytes);
    if (!memory) return table;
    table.bucketCount = count;
    table.indexMask = count - 1;
    table.buckets = static_cast<HashBucket*>(memory);
    return table;
}

void release(TransTable& table) {
    releaseAligned(table.buckets);
    table.buckets = nullptr;
}

void clear(TransTable& table) {
    if (!table.buckets) return;
    std::memset(static_cast<void*>(table.buckets), 0, size_t(table.bucketCount) * sizeof(HashBucket));
    table.age = 0;
}

void nextAge(TransTable& table) { table.age = (table.age + 1) & 255; }

HashEntry* probe(TransTable& table, uint64_t key) {
    if (!table.buckets) return nullptr;
    HashBucket& bucket = table.buckets[uint32_t(key) & table.indexMask];
    for (HashEntry& slot : bucket.slot)
        if (slot.key == key) return &slot;
    return nullptr;
}

void store(TransTable& table, uint64_t key, int depth, int score, Bound bound, Move move) {
    if (score < -HashScoreLimit || score > HashScoreLimit || !table.buckets) return;
    HashBucket& bucket = table.buckets[uint32_t(key) & table.indexMask];
    const uint16_t move16 = uint16_t(move);

    for (HashEntry& slot : bucket.slot) {
        if (slot.key != 0 && slot.key != key) continue;
        slot.key = key;
        slot.depth = int16_t(depth);
        slot.score = int16_t(score);
        slot.bound = uint8_t(bound);
        slot.age = uint8_t(table.age);
        if (move16) slot.move = move16;
        return;
    }

    // Bucket full of other positions: an earlier search's slot goes first, then the shallowest;
    // on a tie the earlier slot stays the one to replace.
    HashEntry* victim = &bucket.slot[0];
    for (int i = 1; i < 4; i++) {
        HashEntry& challenger = bucket.slot[i];
        const int value = 2 * (victim->age == table.age) - 2 * (challenger.age == table.age)
                        + (challenger.depth < victim->depth);
        if (value > 0) victim = &challenger;
    }
    victim->key = key;
    victim->depth = int16_t(depth);
    victim->move = move16;
    victim->age = uint8_t(table.age);
    victim->score = int16_t(score);
    victim->bound = uint8_t(bound);
}
