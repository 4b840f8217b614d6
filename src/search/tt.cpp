#include "search/tt.h"

#include <cstring>

#include "frame/log.h"
#include "platform/platform.h"

static_assert(std::atomic_ref<uint64_t>::is_always_lock_free, "table words must be read and written whole");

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
    // No search runs while the table is cleared, so its words need not be written one by one.
    std::memset(static_cast<void*>(table.buckets), 0, size_t(table.bucketCount) * sizeof(HashBucket));
    table.age = 0;
}

void nextAge(TransTable& table) { table.age = (table.age + 1) & 255; }

void store(TransTable& table, uint64_t key, int depth, int score, Bound bound, Move move) {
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
