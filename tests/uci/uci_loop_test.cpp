// The command loop as the GUI sees it: the real engine behind pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/version.h"
#include "movegen/textmove.h"
#include "platform/platform.h"
#include "support/engine_process.h"
#include "support/positions.h"
#include "uci/uci.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The engine's one-thread form, that of the browser build: the search runs inside "go" and polls
// the command loop from inside itself. No binary has it natively, so it runs in a fork of the
// test program, started as main starts the engine.
int oneThreadEngine() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Engine* engine = createEngine();
    if (!engine || !resizeTable(engine->pool, 16)) return 1;
    engine->options.hash = 16;
    engine->searchBesideInput = false;
    for (;;) {
        uciPoll(*engine);
        if (!inputPending()) waitForInput();
    }
}

std::unique_ptr<EngineProcess> startEngine(bool oneThread) {
    return oneThread ? std::make_unique<EngineProcess>(oneThreadEngine) : std::make_unique<EngineProcess>();
}

const std::string Banner = std::string("Ostrel version ") + VersionText + "\n";

// Sends the lines, then "isready", and checks that the very next reply is "readyok" and that
// standard error then holds the banner and exactly the diagnostics given.
void expectQuietThenReady(const std::vector<std::string>& lines, const std::string& diagnostics) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    for (const std::string& l : lines) ASSERT_TRUE(engine.sendLine(l));
    ASSERT_TRUE(engine.sendLine("isready"));
    std::string reply;
    ASSERT_TRUE(engine.readLine(reply));
    EXPECT_EQ(reply, "readyok");
    EXPECT_EQ(engine.errorText(), Banner + diagnostics);
}

}  // namespace

TEST(UciLoop, UciReplyIsExact) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendLine("uci"));
    const std::vector<std::string> expected = {
        std::string("id name Ostrel32 ") + VersionText,
        "id author Ned Varkle",
        "option name Ponder type check default true",
        "option name Hash type spin default 32 min 0 max 4096",
        "option name Threads type spin default 1 min 1 max 256",
        "option name personalityFile type string default <empty>",
        "option name MultiPV type spin default 1 min 1 max 64",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 2200 min 1300 max 2200",
        "option name Clear Hash type button",
        "option name Move Overhead type spin default 0 min 0 max 5000",
        "option name Use NNUE type check default false",
        "option name EvalFile type string default <built-in>",
        "option name Personality type combo default builtin var builtin var tuned var strong",
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
        "option name Syzygy50MoveRule type check default true",
        "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
        "option name UCI_Chess960 type check default false",
        "uciok",
    };
    for (const std::string& want : expected) {
        std::string got;
        ASSERT_TRUE(engine.readLine(got)) << "missing: " << want;
        EXPECT_EQ(got, want);
    }
    ASSERT_TRUE(engine.sendLine("isready"));
    std::string next;
    ASSERT_TRUE(engine.readLine(next));
    EXPECT_EQ(next, "readyok");  // nothing after uciok
}

TEST(UciLoop, IsReadyAnswersEveryTime) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendRaw("isready\nisready\r\nisready\n"));
    for (int i = 0; i < 3; i++) {
        std::string reply;
        ASSERT_TRUE(engine.readLine(reply));
        EXPECT_EQ(reply, "readyok");
    }
}

// Words outside the command table give one line on standard error and change nothing; blank
// lines give nothing at all; ucinewgame is accepted silently.
TEST(UciLoop, LinesThatDoNothingVisible) {
    struct Case {
        std::vector<std::string> lines;
        const char* diagnostics;
    } cases[] = {
        {{"foo"}, "UCI_foo        =  0x00b887389,\nUnknown command: foo. Type help for the commands.\n"},
        {{"UCI"},
         "UCI_UCI        =  0x00b882566,\nUnknown command: UCI. Type help for the commands.\n"},  // command words are case-sensitive
        {{"  \tfoo bar baz"},
         "UCI_foo        =  0x00b887389,\nUnknown command: foo. Type help for the commands.\n"},
        {{"x", "foo"},
         "UCI_x          =  0x00002b61d,\nUnknown command: x. Type help for the commands.\nUCI_foo        =  0x00b887389,\nUnknown command: foo. Type help for the commands.\n"},
        {{""}, ""},
        {{"     "}, ""},
        {{" \t \r"}, ""},
        {{"ucinewgame"}, ""},
        // Words that hash like "quit" and "go" are still only words.
        {{"qujS"}, "UCI_qujS       =  0x07c9d0608,\nUnknown command: qujS. Type help for the commands.\n"},
        {{"i- ponder wtime 50"},
         "UCI_i-         =  0x0005977fb,\nUnknown command: i-. Type help for the commands.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        expectQuietThenReady(c.lines, c.diagnostics);
    }
}

// A line is at most MaxInputLine characters; a longer one is refused whole with one line (it was
// once cut, and its rest read as the next line), and the next line is read as usual.
TEST(UciLoop, LongLinesAreRefusedWhole) {
    const std::string blanks(MaxInputLine - 1, ' ');
    const std::string refused = "info string input line longer than 131071 characters refused";
    struct Case {
        std::string text;
        std::vector<std::string> replies;  // before the readyok
        const char* diagnostics;
    } cases[] = {
        // Exactly MaxInputLine characters, then the line end: one line.
        {"x" + blanks, {}, "UCI_x          =  0x00002b61d,\nUnknown command: x. Type help for the commands.\n"},
        {"x" + blanks + "\r",
         {},
         "UCI_x          =  0x00002b61d,\nUnknown command: x. Type help for the commands.\n"},
        // One character more: nothing of it is read.
        {"x" + blanks + "y", {refused}, ""},
        {std::string(MaxInputLine - 3, ' ') + "isready", {refused}, ""},
        {std::string(3 * MaxInputLine, 'q') + "\r", {refused}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.sendLine(c.text));
        ASSERT_TRUE(engine.sendLine("isready"));
        std::vector<std::string> replies;
        for (std::string reply; engine.readLine(reply) && reply != "readyok";) replies.push_back(reply);
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(engine.errorText(), Banner + c.diagnostics);
    }
}

TEST(UciLoop, PartialLinesWaitForTheirEnd) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendRaw("isr"));
    std::string reply;
    EXPECT_FALSE(engine.readLine(reply, 200));  // half a command is not a command
    ASSERT_TRUE(engine.sendRaw("eady\n"));
    ASSERT_TRUE(engine.readLine(reply));
    EXPECT_EQ(reply, "readyok");
}

TEST(UciLoop, EndOfInputEndsTheEngine) {
    struct Case {
        const char* input;
        bool readyok;
    } cases[] = {
        // A last line without its line end still counts.
        {"", false},
        {"isready\n", true},
        {"isready", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EngineProcess engine;
        ASSERT_TRUE(engine.sendRaw(c.input));
        engine.closeInput();
        int status = -1;
        ASSERT_TRUE(engine.waitExit(status));
        EXPECT_EQ(status, 0);
        std::string reply;
        EXPECT_EQ(engine.readLine(reply, 0), c.readyok);
        if (c.readyok) {
            EXPECT_EQ(reply, "readyok");
        }
        EXPECT_EQ(engine.errorText(), Banner);
    }
}

TEST(UciLoop, QuitEndsAtOnce) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendRaw("quit\nisready\n"));  // the isready is never read
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status));
    EXPECT_EQ(status, 0);
    std::string reply;
    EXPECT_FALSE(engine.readLine(reply, 0));
}

// While a search runs only stop, ponderhit, isready and quit are carried out.
TEST(UciLoop, DuringSearchOnlyFourCommandsAct) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendLine("position startpos"));
    std::string line;
    ASSERT_TRUE(engine.waitForLine("info string fen", &line));
    ASSERT_TRUE(engine.sendLine("go infinite"));
    ASSERT_TRUE(engine.waitForLine("info depth", &line));
    ASSERT_TRUE(engine.sendLine("uci"));
    ASSERT_TRUE(engine.sendLine("position startpos moves e2e4"));
    ASSERT_TRUE(engine.sendLine("go depth 1"));
    ASSERT_TRUE(engine.sendLine("isready"));
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.waitForLine("readyok", nullptr, 10000, &seen));
    ASSERT_TRUE(engine.sendLine("stop"));
    ASSERT_TRUE(engine.waitForLine("bestmove", nullptr, 10000, &seen));
    for (const std::string& s : seen) {  // search reports only: no uci reply, no new position
        EXPECT_EQ(s.rfind("info ", 0), 0u) << s;
        EXPECT_NE(s.rfind("info string fen", 0), 0u) << s;
    }
    // The search is over: commands act again, and the ignored "go" left nothing behind.
    ASSERT_TRUE(engine.sendLine("isready"));
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "readyok");
    EXPECT_EQ(engine.errorText(), Banner);
}

TEST(UciLoop, SearchEndsWhenInputEndsOrOnQuit) {
    for (const char* last : {"", "quit\n"}) {
        SCOPED_TRACE(last);
        EngineProcess engine;
        ASSERT_TRUE(engine.sendRaw("position startpos\ngo infinite\n"));
        ASSERT_TRUE(engine.waitForLine("info depth"));
        ASSERT_TRUE(engine.sendRaw(last));
        engine.closeInput();
        int status = -1;
        ASSERT_TRUE(engine.waitExit(status, 10000));
        EXPECT_EQ(status, 0);
        std::string line;
        const bool bestmove = engine.waitForLine("bestmove", &line, 0);
        EXPECT_EQ(bestmove, last[0] == 0) << "quit ends at once, the end of input after bestmove";
    }
}

// At the end of input a search with a limit of its own stops as "stop" would stop it: a GUI that
// has died reads no bestmove, and the engine once searched on for minutes.
TEST(UciLoop, EndOfInputStopsADepthSearchAtOnce) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sendLine("position startpos"));
    ASSERT_TRUE(engine.sendLine("go depth 30"));
    ASSERT_TRUE(engine.waitForLine("info depth 6"));
    const auto start = Clock::now();
    engine.closeInput();
    std::string line;
    ASSERT_TRUE(engine.waitForLine("bestmove", &line, 5000));
    EXPECT_LE(msSince(start), 100);
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status));
    EXPECT_EQ(status, 0);
}

// A "stop" behind many other lines is obeyed at once: every line waiting is handled in turn, by
// the thread that reads input beside the search and, in the one-thread form, at each input poll
// of the search (which once took one line per poll: behind 5,000 isready lines no bestmove came
// within two minutes).
TEST(UciLoop, AStopBehindManyLinesIsObeyedAtOnce) {
    for (const bool oneThread : {false, true}) {
        SCOPED_TRACE(oneThread ? "the search polls input" : "input read beside the search");
        const auto engine = startEngine(oneThread);
        ASSERT_TRUE(engine->started());
        ASSERT_TRUE(engine->sendLine("position startpos"));
        ASSERT_TRUE(engine->sendLine("go infinite"));
        ASSERT_TRUE(engine->waitForLine("info depth 3"));
        std::string burst;
        for (int i = 0; i < 5000; i++) burst += "isready\n";
        const auto start = Clock::now();
        ASSERT_TRUE(engine->sendRaw(burst + "stop\n"));
        int ready = 0;
        std::string line;
        while (engine->readLine(line, 10000) && line.rfind("bestmove", 0) != 0) ready += line == "readyok";
        EXPECT_EQ(line.rfind("bestmove ", 0), 0u) << line;
        EXPECT_LE(msSince(start), 2000);
        EXPECT_EQ(ready, 5000);
    }
}

// What comes right behind a "stop" (a GUI sends the next position and go at once) is carried
// out after the bestmove, not dropped as commands during a search are, in both forms.
TEST(UciLoop, LinesBehindAStopWaitForTheBestmove) {
    for (const bool oneThread : {false, true}) {
        SCOPED_TRACE(oneThread ? "the search polls input" : "input read beside the search");
        const auto engine = startEngine(oneThread);
        ASSERT_TRUE(engine->started());
        ASSERT_TRUE(engine->sendLine("position startpos"));
        ASSERT_TRUE(engine->sendLine("go infinite"));
        ASSERT_TRUE(engine->waitForLine("info depth 3"));
        ASSERT_TRUE(engine->sendRaw("stop\nposition startpos moves e2e4\ngo depth 2\n"));
        std::string line;
        ASSERT_TRUE(engine->waitForLine("bestmove", &line));
        ASSERT_TRUE(engine->waitForLine("info string fen = ", &line));
        EXPECT_EQ(line, "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -");
        ASSERT_TRUE(engine->waitForLine("bestmove", &line));
        Position pos = fenPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), child;
        EXPECT_TRUE(playTextMove(pos, child, line.substr(9, line.find(' ', 9) - 9).c_str())) << line;
    }
}
