// Worker processes: each is a copy of the program as it stood when it started, shares nothing
// writable with it afterwards, answers over its pipes, ends with its body's result, and sees
// the end of its input as soon as the program closes its pipe, whatever other workers run.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/workers.h"

namespace {

int Counter = 0;  // changed by the program after each start, and by each worker on its own

// Answers each number with Counter * 1000 + the number, counting the requests in its own Counter,
// until the input ends; the exit status is the number of requests answered.
int echo(const WorkerPipes& pipes, void* context) {
    const int offset = *static_cast<const int*>(context);
    int32_t n;
    int answered = 0;
    while (readBytes(pipes.in, &n, sizeof n)) {
        const int32_t reply = Counter * 1000 + offset + n;
        Counter++;
        if (!writeBytes(pipes.out, &reply, sizeof reply)) return 100;
        answered++;
    }
    return answered;
}

}  // namespace

TEST(Workers, CopiesAnswerOverTheirPipesAndEndWithTheirResult) {
    WorkerProcess workers[3];
    int offsets[3] = {10, 20, 30};
    for (int w = 0; w < 3; w++) {
        Counter = w + 1;
        ASSERT_TRUE(startWorker(workers[w], echo, &offsets[w]));
        EXPECT_NE(workers[w].id, 0);
    }
    Counter = 50;
    for (int round = 0; round < 3; round++)
        for (int w = 0; w < 3; w++) {
            const int32_t n = 5 + round;
            int32_t reply = 0;
            ASSERT_TRUE(writeBytes(workers[w].toWorker, &n, sizeof n));
            ASSERT_TRUE(readBytes(workers[w].fromWorker, &reply, sizeof reply));
            // Each worker started with the program's Counter of its moment and counts on its own.
            EXPECT_EQ(reply, (w + 1 + round) * 1000 + offsets[w] + n);
        }
    EXPECT_EQ(Counter, 50);

    // The first worker is stopped while the others still run: it ends at once, since no other
    // copy holds the writing end of its pipe.
    EXPECT_EQ(stopWorker(workers[0]), 3);
    EXPECT_EQ(workers[0].id, 0);
    const int32_t n = 1;
    int32_t reply = 0;
    ASSERT_TRUE(writeBytes(workers[1].toWorker, &n, sizeof n));
    ASSERT_TRUE(readBytes(workers[1].fromWorker, &reply, sizeof reply));
    EXPECT_EQ(reply, 5 * 1000 + offsets[1] + n);
    EXPECT_EQ(stopWorker(workers[1]), 4);
    EXPECT_EQ(stopWorker(workers[2]), 3);
    EXPECT_EQ(stopWorker(workers[2]), -1);  // nothing runs there any more
}
