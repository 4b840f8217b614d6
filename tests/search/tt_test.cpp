// Transposition table: sizing, probe, store and the replacement rule.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/log.h"
#include "search/tt.h"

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
    int slotOf(uint64_t key) {
        HashEntry* e = probe(table, key);
        return e ? int(e - bucketOf(key).slot) : -1;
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
        for (uint32_t i = 0; i < t.bucketCount; i += 4099) t.buckets[i].slot[3].key = i;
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
    const bool quiet = probe(t, 5) == nullptr;
    std::fprintf(stderr, "absent %d quiet %d\n", absent, quiet);
    std::_Exit(absent && quiet ? 0 : 1);
}

// When the memory cannot be had the table is simply absent: the engine goes on without one.
TEST(TransTableSize, FailedAllocationLeavesTableAbsent) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
    EXPECT_EXIT(allocateUnderLimit(), ::testing::ExitedWithCode(0), "absent 1 quiet 1");
}

TEST_F(TransTableTest, StoreThenProbe) {
    EXPECT_EQ(probe(table, 0x0123456789ABCDEFULL), nullptr);
    nextAge(table);
    store(table, 0x0123456789ABCDEFULL, 12, -345, BoundLower, 0x7ABCD);
    HashEntry* e = probe(table, 0x0123456789ABCDEFULL);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, 0x0123456789ABCDEFULL);
    EXPECT_EQ(e->depth, 12);
    EXPECT_EQ(e->score, -345);
    EXPECT_EQ(e->bound, BoundLower);
    EXPECT_EQ(e->move, 0xABCD);  // only the low 16 bits of the move word
    EXPECT_EQ(e->age, 1);
    EXPECT_EQ(probe(table, 0x0123456789ABCDEEULL), nullptr);
    EXPECT_EQ(probe(table, 0x1123456789ABCDEFULL), nullptr);  // same bucket, other key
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
        HashEntry* e = probe(table, key);
        EXPECT_EQ(e != nullptr, c.stored) << c.score;
        if (e) {
            EXPECT_EQ(e->score, c.score);
        }
    }
}

TEST_F(TransTableTest, SameKeyKeepsOneSlotAndMoveWhenNewMoveIsNone) {
    store(table, sameBucket(0), 10, 50, BoundUpper, 0x0D0C);
    store(table, sameBucket(0), 2, -20, BoundLower, 0);
    HashBucket& b = bucketOf(sameBucket(0));
    EXPECT_EQ(b.slot[1].key, 0u);
    HashEntry* e = probe(table, sameBucket(0));
    ASSERT_EQ(e, &b.slot[0]);
    EXPECT_EQ(e->depth, 2);  // overwritten although shallower
    EXPECT_EQ(e->score, -20);
    EXPECT_EQ(e->bound, BoundLower);
    EXPECT_EQ(e->move, 0x0D0C);
    store(table, sameBucket(0), 3, 7, BoundExact, 0x0E0E);
    EXPECT_EQ(e->move, 0x0E0E);
}

TEST_F(TransTableTest, SlotsFillFromTheFirst) {
    for (int i = 0; i < 4; i++) store(table, sameBucket(i), 1, i, BoundExact, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(slotOf(sameBucket(i)), i);
    // A key of another bucket does not disturb this one.
    store(table, BucketKey + 1, 1, 0, BoundExact, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(slotOf(sameBucket(i)), i);
    EXPECT_NE(probe(table, BucketKey + 1), nullptr);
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
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(probe(table, sameBucket(i)) == nullptr, i == c.replaced) << c.what << " " << i;
        HashEntry& e = bucketOf(BucketKey).slot[c.replaced];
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
    for (int i = 0; i < 100; i++) EXPECT_EQ(probe(table, 0x9E3779B97F4A7C15ULL * uint64_t(i + 1)), nullptr);
}

TEST(TransTableAbsent, ProbesMissAndStoresAreDropped) {
    TransTable none{};
    store(none, 77, 4, 1, BoundExact, 5);
    EXPECT_EQ(probe(none, 77), nullptr);
    clear(none);
    release(none);

    TransTable t = allocate(1);
    ASSERT_NE(t.buckets, nullptr);
    clear(t);
    store(t, 77, 4, 1, BoundExact, 5);
    release(t);
    EXPECT_EQ(probe(t, 77), nullptr);
    store(t, 78, 4, 1, BoundExact, 5);
    EXPECT_EQ(probe(t, 78), nullptr);
    clear(t);
}
