// The platform layer: clock, waiting for input, and reading standard input a line at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

TEST(Clock, WholeSecondModeDropsTheFraction) {
    for (int i = 0; i < 1000; i++) {
        const double before = readClock(0);
        const double whole = readClock(1);
        const double after = readClock(0);
        ASSERT_EQ(whole, std::floor(whole));
        ASSERT_LE(std::floor(before), whole);
        ASSERT_LE(whole, after);
        ASSERT_LE(before, after);
    }
}

// Standard input is replaced by a pipe this test writes to. The reader keeps its state for the
// whole process, so the complete story, up to the end of input, is one test.
TEST(Input, WholeLinesOnlyThenTheEnd) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    ASSERT_EQ(dup2(pipeEnds[0], 0), 0);
    close(pipeEnds[0]);
    const int writer = pipeEnds[1];
    // Room for the longest line and more, so that writing never waits for the reader.
    ASSERT_GE(fcntl(writer, F_SETPIPE_SZ, 4 * (MaxInputLine + 1)), 4 * (MaxInputLine + 1));
    auto put = [writer](const std::string& text) {
        return write(writer, text.data(), text.size()) == ssize_t(text.size());
    };

    static char line[MaxInputLine + 1];
    EXPECT_EQ(inputPending(), 0);  // nothing written
    // With nothing to read a wait lasts about a millisecond; with input there it ends at once
    // (a thousand sleeps would take a second at least).
    double start = readClock(0);
    for (int i = 0; i < 5; i++) waitForInput();
    EXPECT_GE(readClock(0) - start, 0.004);
    ASSERT_TRUE(put("x"));
    start = readClock(0);
    for (int i = 0; i < 1000; i++) waitForInput();
    EXPECT_LT(readClock(0) - start, 0.5);
    ASSERT_EQ(inputPending(), 0);  // "x" is half a line, now buffered
    ASSERT_TRUE(put("\n"));
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "x");
    ASSERT_TRUE(put("posi"));
    EXPECT_EQ(inputPending(), 0);  // half a line
    ASSERT_TRUE(put("tion startpos\r\nisready\n\n"));
    for (int i = 0; i < 3; i++) EXPECT_EQ(inputPending(), 1);  // asking does not consume
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "position startpos");
    EXPECT_EQ(inputPending(), 1);  // still buffered
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "isready");
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(inputPending(), 0);

    // The longest line, with either line end, comes out whole.
    const std::string longest(MaxInputLine, 'a');
    ASSERT_TRUE(put(longest + "\n" + longest + "\r\n"));
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(inputPending(), 1);
        ASSERT_EQ(readInputLine(line, sizeof line), 1);
        EXPECT_EQ(std::string(line), longest);
    }
    // Longer than a line: refused whole, never cut into a line and the rest as another. The
    // refusal comes as soon as the line is known to be too long, and the rest of it is dropped
    // as it arrives, however it is split.
    ASSERT_TRUE(put(longest + "bc"));
    ASSERT_EQ(inputPending(), 1);
    ASSERT_EQ(readInputLine(line, sizeof line), InputLineTooLong);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(inputPending(), 0);
    ASSERT_TRUE(put(std::string(MaxInputLine, 'q') + " quit"));
    EXPECT_EQ(inputPending(), 0);
    ASSERT_TRUE(put("uit\nisready\n"));
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "isready");
    ASSERT_TRUE(put(longest + "a\r\n" + longest + "a\nuci\n"));  // one too long, with either end
    ASSERT_EQ(readInputLine(line, sizeof line), InputLineTooLong);
    ASSERT_EQ(readInputLine(line, sizeof line), InputLineTooLong);
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "uci");

    // A small buffer refuses lines longer than it holds the same way.
    ASSERT_TRUE(put("abcdefgh\nabc\n"));
    char small[4];
    ASSERT_EQ(readInputLine(small, sizeof small), InputLineTooLong);
    ASSERT_EQ(readInputLine(small, sizeof small), 1);
    EXPECT_STREQ(small, "abc");

    // The end: the last line without a line end comes out, then the end, for ever.
    ASSERT_TRUE(put("quit"));
    EXPECT_EQ(inputPending(), 0);
    close(writer);
    EXPECT_EQ(inputPending(), 1);
    ASSERT_EQ(readInputLine(line, sizeof line), 1);
    EXPECT_STREQ(line, "quit");
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(inputPending(), 1);
        EXPECT_EQ(readInputLine(line, sizeof line), 0);
    }

    dup2(savedInput, 0);
    close(savedInput);
}
