// Start-up as seen from outside: the command line, the banner, the log file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "frame/version.h"
#include "support/engine_process.h"

namespace {

const std::string Banner = std::string("Ostrel version ") + VersionText + "\n";

// The usage text, which names every option the engine reads.
std::string usageText() {
    return std::string("usage: ") + OSTREL_BINARY + " [-log FILE] [-cpu N] [-quiet N]\n" + "       "
         + OSTREL_BINARY + " bench [DEPTH]\n" + "\n"
         + "A UCI chess engine: a chess GUI starts it and talks to it on standard input and output.\n"
         + "Each option is a minus sign and its name (in any case), then its value:\n"
         + "  -log FILE          append the whole dialogue and a trace of every search to FILE\n"
         + "                     (a name of at most 511 characters; no log when it cannot be opened)\n"
         + "  -cpu N             N other than 0: every clock reading is cut to whole seconds\n"
         + "  -quiet N           N other than 0: the search sends no \"info currmove\" lines\n"
         + "  --help, -help, -h  this text on standard output, and nothing else\n"
         + "With bench first, the engine searches its fixed bench positions DEPTH iterations deep (by\n"
         + "default the depth of its signature), prints the nodes of each, their total and the speed,\n"
         + "and ends.\n";
}

// A fresh directory for one test's files, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = ::testing::TempDir() + "ostrel_frame_XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const char* name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

}  // namespace

// A rejected command line: one message, the usage text, status -1, nothing else at all.
TEST(CommandLine, RejectedLinesPrintReasonAndUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-log"}, "Error.  No argument.\n"},
        {{"-cpu", "1", "-quiet"}, "Error.  No argument.\n"},
        {{"quiet", "1"}, "Error in command line processing.  option expected at argument 1\n"},
        {{"-quiet", "1", "cpu", "1"}, "Error in command line processing.  option expected at argument 3\n"},
        {{"-hel"}, "Error. option hel not found.\n"},
        {{"--log", "x"}, "Error. option -log not found.\n"},
        {{"-bogus", "--help"}, "Error. option bogus not found.\n"},  // the first fault counts
        {{"-"}, "Error. option  not found.\n"},
        {{"-logfile", "x"}, "Error. option logfile not found.\n"},
        {{"-log", std::string(512, 'a')}, "Error.  Argument of option log longer than 511 characters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        EngineProcess engine(c.args);
        ASSERT_TRUE(engine.started());
        int status = -1;
        ASSERT_TRUE(engine.waitExit(status));
        EXPECT_EQ(status, 255);
        EXPECT_EQ(engine.errorText(), c.message + "\n" + usageText());
        std::string line;
        EXPECT_FALSE(engine.readLine(line, 0)) << line;
    }
}

// Asked for, the usage goes to standard output and the engine ends with status 0 at once, with
// no banner and without reading its input.
TEST(CommandLine, HelpPrintsTheUsageAndEnds) {
    const std::vector<std::string> lines[] = {
        {"--help"}, {"-help"}, {"-h"}, {"-H"}, {"--HELP"}, {"-quiet", "1", "-h"}, {"-h", "-bogus"},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(args[0]);
        EngineProcess engine(args);
        ASSERT_TRUE(engine.started());
        std::string out;
        for (std::string line; engine.readLine(line, 5000);) out += line + "\n";
        int status = -1;
        ASSERT_TRUE(engine.waitExit(status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, usageText());
        EXPECT_EQ(engine.errorText(), "");
    }
}

// Accepted command lines (option names in any case): the banner and nothing else, and the
// engine answers.
TEST(CommandLine, AcceptedLinesStartQuietly) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<std::string> lines[] = {
        {},
        {"-LOG", dir.file("a.log")},
        {"-cpu", "1", "-Quiet", "1"},
        {"-quiet", "0", "-CPU", "0", "-log", dir.file("b.log")},
        {"-log", dir.file("missing/c.log")},  // a log that cannot be opened: no log, no complaint
    };
    for (const std::vector<std::string>& args : lines) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        EngineProcess engine(args);
        ASSERT_TRUE(engine.sendLine("isready"));
        std::string reply;
        ASSERT_TRUE(engine.readLine(reply));
        EXPECT_EQ(reply, "readyok");
        engine.closeInput();
        int status = -1;
        ASSERT_TRUE(engine.waitExit(status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(engine.errorText(), Banner);
    }
    EXPECT_EQ(access(dir.file("a.log").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("b.log").c_str(), F_OK), 0);
}

// The log holds every input line as read and every command word, and a second run appends.
TEST(CommandLine, LogRecordsTheDialogue) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string log = dir.file("engine.log");
    const std::string longLine = "isready " + std::string(9000, 'z');  // longer than any buffer of 8200
    for (int run = 1; run <= 2; run++) {
        EngineProcess engine({"-log", log});
        ASSERT_TRUE(engine.sendRaw("isready\n   foo\tbar  \n\n" + longLine + "\nquit\n"));
        int status = -1;
        ASSERT_TRUE(engine.waitExit(status));
        EXPECT_EQ(status, 0);

        const std::string text = readFile(log);
        EXPECT_EQ(countOf(text, "uci -> isready\n"), run);
        EXPECT_EQ(countOf(text, "cmd = isready\n"), 2 * run);
        EXPECT_EQ(countOf(text, "uci ->    foo\tbar  \n"), run);
        EXPECT_EQ(countOf(text, "cmd = foo\n"), run);
        EXPECT_EQ(countOf(text, "uci -> \n"), run);  // the empty line is logged, no command word
        EXPECT_EQ(countOf(text, "uci -> " + longLine + "\n"), run);
        EXPECT_EQ(countOf(text, "cmd = quit\n"), run);
    }
}
