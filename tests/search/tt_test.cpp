// Transposition table: sizing, probe, store and the replacement rule.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/log.h"
#include "search/tt.h"
#include "support/sanitizers.h"

namespace {

// Keys with equal low 32 bits share a bucket; the high word tells them apart.
constexpr uint64_t BucketKey = 0x00000000DEADBEEFULL;
uint64_t sameBucket(int i) { return BucketKey | (uint64_t(i + 1) << 32); }

class TransTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = allocate(1);
        ASSERT_NE(table.buckets, nullptr);
        clear(table);
    }
    void TearDown() override { release(table); }

    HashBucket& bucketOf(uint64_t key) { return table.buckets[uint32_t(key) & table.indexMask]; }
    // The slot of the key's bucket that holds it, -1 for none.
    int slotOf(uint64_t key) {
        const HashBucket& b = bucketOf(key);
        for (int i = 0; i < 4; i++)
            if ((b.slot[i].check ^ b.slot[i].data) == key) return i;
        return -1;
    }
    // What a probe of key hands out; found says whether it found anything.
    TableEntry found(uint64_t key, bool& hit) {
        TableEntry e{};
        hit = probe(table, key, e);
        return e;
    }
    bool holds(uint64_t key) {
        TableEntry e;
        return probe(table, key, e);
    }

    TransTable table{};
};

}  // namespace

TEST(TransTableSize, BucketCounts) {
    struct Case {
        int megabytes;
        uint32_t buckets;
    };
    // 100000 megabytes count as the option's ceiling, 4096.
    const Case cases[] = {
        {1, 16384},         {3, 32768},    {16, 262144},  {24, 262144},     {32, 524288},
        {40, 524288},       {63, 1048576}, {64, 1048576}, {2048, 33554432}, {4096, 67108864},
        {100000, 67108864}, {0, 0},        {-7, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(hashBucketCount(c.megabytes), c.buckets) << c.megabytes;
}

TEST(TransTableSize, AllocateGivesUnclearedAbsentOrSizedTables) {
    for (int megabytes : {1, 3, 24}) {
        TransTable t = allocate(megabytes);
        ASSERT_NE(t.buckets, nullptr);
        EXPECT_EQ(t.bucketCount, hashBucketCount(megabytes));
        EXPECT_EQ(t.indexMask, t.bucketCount - 1);
        EXPECT_EQ(t.age, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(t.buckets) % 64, 0u);
#if defined(__linux__)
        // A table of several megabytes starts on a 2 MB page, which the system may back whole.
        if (megabytes >= 24) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(t.buckets) % (2 << 20), 0u);
        }
#endif
        for (uint32_t i = 0; i < t.bucketCount; i += 4099) t.buckets[i].slot[3].check = i;
        release(t);
        EXPECT_EQ(t.buckets, nullptr);
    }
    TransTable none = allocate(0);
    EXPECT_EQ(none.buckets, nullptr);
    EXPECT_EQ(none.bucketCount, 0u);
}

TEST(TransTableSize, AllocationIsLogged) {
    FILE* saved = LogFile;
    LogFile = std::tmpfile();
    ASSERT_NE(LogFile, nullptr);
    TransTable t = allocate(32);
    std::rewind(LogFile);
    char text[256] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, LogFile);
    std::fclose(LogFile);
    LogFile = saved;
    release(t);
    EXPECT_EQ(std::string(text, length), "Total hash entries: 524288\nTotal size used: 33554432\n");
}

// Child of a death test: asks for the largest table with too little address space left.
[[noreturn]] static void allocateUnderLimit() {
    const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
    TransTable t = allocate(4096);
    const bool absent = t.buckets == nullptr && t.bucketCount == 0;
    store(t, 5, 2, 10, BoundExact, 1);
    clear(t);
    TableEntry e;
    const bool quiet = !probe(t, 5, e);
    std::fprintf(stderr, "absent %d quiet %d\n", absent, quiet);
    std::_Exit(absent && quiet ? 0 : 1);
}

// When the memory cannot be had the table is simply absent: the engine goes on without one.
TEST(TransTableSize, FailedAllocationLeavesTableAbsent) {
    if (AddressSanitized || ThreadSanitized)
        GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
    EXPECT_EXIT(allocateUnderLimit(), ::testing::ExitedWithCode(0), "absent 1 quiet 1");
}

TEST_F(TransTableTest, StoreThenProbe) {
    EXPECT_FALSE(holds(0x0123456789ABCDEFULL));
    nextAge(table);
    store(table, 0x0123456789ABCDEFULL, 12, -345, BoundLower, 0x7ABCD);
    bool hit = false;
    const TableEntry e = found(0x0123456789ABCDEFULL, hit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(slotOf(0x0123456789ABCDEFULL), 0);
    EXPECT_EQ(e.depth, 12);
    EXPECT_EQ(e.score, -345);
    EXPECT_EQ(e.bound, BoundLower);
    EXPECT_EQ(e.move, 0xABCD);  // only the low 16 bits of the move word
    EXPECT_EQ(e.age, 1);
    EXPECT_FALSE(holds(0x0123456789ABCDEEULL));
    EXPECT_FALSE(holds(0x1123456789ABCDEFULL));  // same bucket, other key
    // The probe handed out a copy: a later store does not change it.
    store(table, 0x0123456789ABCDEFULL, 3, 77, BoundUpper, 0);
    EXPECT_EQ(e.depth, 12);
    EXPECT_EQ(found(0x0123456789ABCDEFULL, hit).depth, 3);
}

// A slot is trusted only when its two words belong together: a slot half overwritten (as by
// another thread writing it at the same moment), or whose words come from two different
// writes, gives another key and answers no probe.
TEST_F(TransTableTest, TornOrForeignSlotsAreNeverTrusted) {
    const uint64_t a = sameBucket(0), b = sameBucket(1);
    store(table, a, 9, 40, BoundExact, 0x1234);
    store(table, b, 5, -60, BoundLower, 0x4321);
    HashBucket& bucket = bucketOf(a);
    const HashEntry slotA = bucket.slot[0], slotB = bucket.slot[1];
    ASSERT_TRUE(holds(a));
    ASSERT_TRUE(holds(b));

    bucket.slot[0].data = slotB.data;  // a's check word with b's data
    EXPECT_FALSE(holds(a));
    bucket.slot[0].data = slotA.data ^ 1;  // one bit of the data changed
    EXPECT_FALSE(holds(a));
    bucket.slot[0] = {slotB.check, slotA.data};  // b's check word with a's data
    EXPECT_FALSE(holds(a));
    EXPECT_EQ(slotOf(b), 1);  // b still answers from its own, whole slot
    bool hit = false;
    EXPECT_EQ(found(b, hit).score, -60);
    EXPECT_TRUE(hit);

    // A torn slot counts as another position's: a store of a takes the first empty slot.
    store(table, a, 9, 40, BoundExact, 0x1234);
    EXPECT_EQ(slotOf(a), 2);
}

TEST_F(TransTableTest, ScoreRange) {
    struct Case {
        int score;
        bool stored;
    };
    const Case cases[] = {{32500, true},   {-32500, true},  {32501, false},
                          {-32501, false}, {100000, false}, {0, true}};
    int i = 0;
    for (const Case& c : cases) {
        const uint64_t key = 0x1000 + uint64_t(i++);
        store(table, key, 4, c.score, BoundExact, 0x111);
        bool hit = false;
        const TableEntry e = found(key, hit);
        EXPECT_EQ(hit, c.stored) << c.score;
        if (hit) {
            EXPECT_EQ(e.score, c.score);
        }
    }
}

TEST_F(TransTableTest, SameKeyKeepsOneSlotAndMoveWhenNewMoveIsNone) {
    store(table, sameBucket(0), 10, 50, BoundUpper, 0x0D0C);
    store(table, sameBucket(0), 2, -20, BoundLower, 0);
    HashBucket& b = bucketOf(sameBucket(0));
    EXPECT_EQ(b.slot[1].check | b.slot[1].data, 0u);
    EXPECT_EQ(slotOf(sameBucket(0)), 0);
    bool hit = false;
    TableEntry e = found(sameBucket(0), hit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(e.depth, 2);  // overwritten although shallower
    EXPECT_EQ(e.score, -20);
    EXPECT_EQ(e.bound, BoundLower);
    EXPECT_EQ(e.move, 0x0D0C);
    store(table, sameBucket(0), 3, 7, BoundExact, 0x0E0E);
    EXPECT_EQ(found(sameBucket(0), hit).move, 0x0E0E);
}

TEST_F(TransTableTest, SlotsFillFromTheFirst) {
    for (int i = 0; i < 4; i++) store(table, sameBucket(i), 1, i, BoundExact, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(slotOf(sameBucket(i)), i);
    // A key of another bucket does not disturb this one.
    store(table, BucketKey + 1, 1, 0, BoundExact, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(slotOf(sameBucket(i)), i);
    EXPECT_TRUE(holds(BucketKey + 1));
}

// Four other positions in the bucket: which slot a fifth one takes.
TEST_F(TransTableTest, ReplacementRule) {
    struct Case {
        const char* what;
        int depth[4];
        bool older[4];  // written in the previous search
        int replaced;
    };
    const Case cases[] = {
        {"shallowest of the current search", {8, 4, 6, 5}, {false, false, false, false}, 1},
        {"first of equal depths", {8, 4, 6, 4}, {false, false, false, false}, 1},
        {"all equal: the first", {3, 3, 3, 3}, {false, false, false, false}, 0},
        {"older slot although deeper", {2, 2, 20, 2}, {false, false, true, false}, 2},
        {"shallower of two older slots", {2, 10, 2, 5}, {false, true, false, true}, 3},
        {"first of two equal older slots", {1, 9, 1, 9}, {false, true, false, true}, 1},
        {"older first slot stays", {30, 1, 1, 1}, {true, false, false, false}, 0},
        {"shallowest when all older", {5, 6, 4, 7}, {true, true, true, true}, 2},
    };
    for (const Case& c : cases) {
        clear(table);
        for (int i = 0; i < 4; i++) {
            table.age = c.older[i] ? 6 : 7;
            store(table, sameBucket(i), c.depth[i], 100 + i, BoundUpper, 0x200 + i);
        }
        table.age = 7;
        store(table, sameBucket(9), 1, -1, BoundLower, 0);
        EXPECT_EQ(slotOf(sameBucket(9)), c.replaced) << c.what;
        for (int i = 0; i < 4; i++) EXPECT_EQ(!holds(sameBucket(i)), i == c.replaced) << c.what << " " << i;
        const TableEntry e = unpackEntry(bucketOf(BucketKey).slot[c.replaced].data);
        EXPECT_EQ(e.move, 0) << c.what;  // written even when it is no move
        EXPECT_EQ(e.depth, 1);
        EXPECT_EQ(e.score, -1);
        EXPECT_EQ(e.bound, BoundLower);
        EXPECT_EQ(e.age, 7);
    }
}

TEST_F(TransTableTest, AgeWrapsAndClearEmpties) {
    for (int i = 0; i < 300; i++) nextAge(table);
    EXPECT_EQ(table.age, 300u % 256);
    for (int i = 0; i < 100; i++) store(table, 0x9E3779B97F4A7C15ULL * uint64_t(i + 1), 4, i, BoundExact, 1);
    clear(table);
    EXPECT_EQ(table.age, 0u);
    for (int i = 0; i < 100; i++) EXPECT_FALSE(holds(0x9E3779B97F4A7C15ULL * uint64_t(i + 1)));
}

TEST(TransTableAbsent, ProbesMissAndStoresAreDropped) {
    TransTable none{};
    TableEntry e;
    store(none, 77, 4, 1, BoundExact, 5);
    EXPECT_FALSE(probe(none, 77, e));
    clear(none);
    release(none);

    TransTable t = allocate(1);
    ASSERT_NE(t.buckets, nullptr);
    clear(t);
    store(t, 77, 4, 1, BoundExact, 5);
    release(t);
    EXPECT_FALSE(probe(t, 77, e));
    store(t, 78, 4, 1, BoundExact, 5);
    EXPECT_FALSE(probe(t, 78, e));
    clear(t);
}
