/*
 * Checks the exact text showBoard writes to LogFile. The fixture swaps that global for a temporary
 * file before each test and puts the old one back afterwards. Tests build a position from FEN,
 * show it, then compare what logText returns, whole or in fragments. TearDown closes whatever
 * LogFile then holds, so a test that replaces the file must leave an open one behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/display.h"
#include "board/fen.h"
#include "frame/log.h"
#include "movegen/textmove.h"

namespace {

// Points the log at a scratch file for the test and gives back what was written to it.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = LogFile;
        LogFile = std::tmpfile();
        ASSERT_NE(LogFile, nullptr);
    }
    void TearDown() override {
        std::fclose(LogFile);
        LogFile = saved_;
    }
    // Rewinding does not truncate: a later showBoard writes over the old text from the start, and
    // a shorter one leaves the old tail in place.
    std::string logText() {
        std::fflush(LogFile);
        std::rewind(LogFile);
        std::string text;
        for (int c; (c = std::fgetc(LogFile)) != EOF;) text += char(c);
        std::rewind(LogFile);
        return text;
    }
    // The check is non-fatal because gtest's ASSERT macros need a function returning void.
    static Position read(const char* fen) {
        Position pos{};
        EXPECT_EQ(readFen(pos, fen), 0) << fen;
        return pos;
    }

private:
    FILE* saved_ = nullptr;
};

}  // namespace

TEST_F(Display, StartPosition) {
    showBoard(read(StartFen));
    EXPECT_EQ(logText(),
              "\n-----[ CTM = 0   INCHECK = 0   last: N/A null   rights: KQkq]-----"
              "\n r n b q k b n r"
              "\n v v v v v v v v"
              "\n - - - - - - - -"
              "\n - - - - - - - -"
              "\n - - - - - - - -"
              "\n - - - - - - - -"
              "\n ^ ^ ^ ^ ^ ^ ^ ^"
              "\n R N B Q K B N R"
              "\n\n");
}

TEST_F(Display, AfterOneMoveFromTheRoot) {
    const Position root = read(StartFen);
    Position child{};
    ASSERT_TRUE(playTextMove(root, child, "e2e4"));
    showBoard(child);
    const std::string text = logText();
    // The text begins with a newline, so the search starts at index 1; from 0 the header would
    // come out empty.
    EXPECT_EQ(text.substr(0, text.find('\n', 1)),
              "\n-----[ CTM = 1   INCHECK = 0   last: null e2e4   rights: KQkq]-----");
    EXPECT_NE(text.find("\n - - - - ^ - - -\n"), std::string::npos);
    EXPECT_NE(text.find("\n ^ ^ ^ ^ - ^ ^ ^\n"), std::string::npos);
}

TEST_F(Display, HeaderFields) {
    struct Case {
        const char* fen;
        int ctm;
        const char* header;
    } const cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", 0, "CTM = 0   INCHECK = 0   last: N/A null   rights: Kq]"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Qk -", 7, "CTM = 7   INCHECK = 0   last: N/A null   rights: Qk]"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - -", 0, "rights: -]"},
        {"4k3/8/8/8/8/8/8/r3K3 w - -", 0, "CTM = 0   INCHECK = 1   last: N/A null"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", 1, "last: N/A e2e4   rights: -]"},
    };
    for (const Case& c : cases) {
        Position pos = read(c.fen);
        pos.ctm = c.ctm;  // the whole counter is shown, not only the side to move
        showBoard(pos);
        const std::string text = logText();
        EXPECT_NE(text.find(c.header), std::string::npos) << c.fen << "\n" << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << c.fen;
        // Without a new file, the tail of a longer earlier text could satisfy the check for two
        // final newlines.
        std::fclose(LogFile);
        LogFile = std::tmpfile();
    }
}

TEST_F(Display, NothingWithoutALog) {
    std::fclose(LogFile);
    LogFile = nullptr;
    showBoard(read(StartFen));
    // logText and TearDown use LogFile without a null test, so it must be open again here.
    LogFile = std::tmpfile();
    EXPECT_EQ(logText(), "");
}
