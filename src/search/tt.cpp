#include "search/tt.h"

#include <cstring>

#include "frame/log.h"
#include "platform/platform.h"

static_assert(__atomic_always_lock_free(sizeof(uint64_t), 0), "table words must be read and written whole");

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
