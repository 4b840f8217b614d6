// The log writer and the internal-error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/error.h"
#include "frame/log.h"

namespace {

// Points LogFile at a fresh temporary file for the test's lifetime.
struct TemporaryLog {
    // The member initializer runs before the constructor body, so this keeps the old stream before
    // LogFile is replaced.
    FILE* saved = LogFile;
    TemporaryLog() { LogFile = std::tmpfile(); }
    ~TemporaryLog() {
        // tmpfile returns null on failure, and fclose must not be given null.
        if (LogFile) std::fclose(LogFile);
        LogFile = saved;
    }
    std::string contents() const {
        std::string text;
        // The stream was last written to; C requires a reposition or flush before reading it.
        std::rewind(LogFile);
        for (int c; (c = std::fgetc(LogFile)) != EOF;) text += char(c);
        return text;
    }
};

}  // namespace

TEST(Log, WithoutLogNothingHappens) {
    FILE* saved = LogFile;
    LogFile = nullptr;
    EXPECT_EQ(writeLog("uci -> %s\n", "isready"), 0);
    LogFile = saved;
}

TEST(Log, MessagesGoOutWholeAndInOrder) {
    TemporaryLog log;
    ASSERT_NE(LogFile, nullptr);
    // Long enough that a cut at a smaller fixed buffer would lose the "|7" after it.
    const std::string huge(20000, 'q');
    EXPECT_EQ(writeLog("cmd = %s\n", "go"), 0);
    EXPECT_EQ(writeLog("uci -> %s|%d\n", huge.c_str(), 7), 0);
    EXPECT_EQ(writeLog("no line end"), 0);
    EXPECT_EQ(log.contents(), "cmd = go\nuci -> " + huge + "|7\nno line end");
}

TEST(ErrorDeathTest, InternalErrorNamesFileAndLine) {
    // The statement runs in a child process, so its exit with code 2 leaves the test program
    // running.
    EXPECT_EXIT(internalError("pieces and occupancy disagree"), ::testing::ExitedWithCode(2),
                "Internal error in module .*log_test\\.cpp, line [0-9]+: pieces and occupancy disagree");
}
