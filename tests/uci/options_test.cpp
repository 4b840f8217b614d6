// The setoption command: in-process for the exact replies and the state they leave, and through
// the real engine binary for the replies a GUI sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/score_pair.h"
#include "eval/params.h"
#include "search/tt.h"
#include "support/engine_process.h"
#include "support/sanitizers.h"
#include "support/tables.h"
#include "uci/commands.h"
#include "uci/options.h"
#include "uci/personality.h"
#include "uci/uci.h"

namespace {

// Splits the line the way the command loop does and hands it to commandSetOption of engine e;
// returns what was printed.
std::string setOptionOf(Engine& e, const std::string& line) {
    std::string copy = line;
    std::vector<char*> words;
    char* p = copy.data();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') *p++ = '\0';
        if (!*p) break;
        words.push_back(p);
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') p++;
    }
    ::testing::internal::CaptureStdout();
    commandSetOption(e, int(words.size()), words.data(), line.c_str());
    return ::testing::internal::GetCapturedStdout();
}

// mkdtemp fills in the X's in place, hence a writable array. A failure gives an empty string,
// which callers test before they build paths from it.
std::string makeTempDir() {
    char pattern[] = "/tmp/ostrel_options_XXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

// The temporary stream is closed at the end of the statement, so the text is in the file before a
// command opens it.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An engine as it starts, for each test.
class SetOptionTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string setOption(const std::string& line) { return setOptionOf(*engine, line); }
    TestEngine engine;
    std::string dir;
};

}  // namespace

// Every row of the option table through setoption, its name in another case: a spin option held
// to its range at both ends and unchanged by a word that is no number, a check option true only
// for "true", a button and a string answered. Values are what the engine keeps, whatever the reply.
TEST_F(SetOptionTest, EveryRowSetsItsValueWithinItsRange) {
    ASSERT_GT(UciOptionCount, 0);
    for (int i = 0; i < UciOptionCount; i++) {
        const UciOption& o = UciOptions[i];
        std::string name = o.name;
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string set = "setoption name " + name + " value ";
        SCOPED_TRACE(o.name);
        const std::string reply =
            setOption(o.kind == OptionKind::Button ? "setoption name " + name : set + "1");
        EXPECT_EQ(reply.find("not recognized"), std::string::npos) << reply;
        EXPECT_EQ(reply.rfind("info string ", 0), 0u) << reply;
        if (o.kind == OptionKind::Spin) {
            ASSERT_NE(o.value, nullptr);
            int& value = engine->options.*o.value;
            // Hash and Threads take memory: their ranges are tried near the low end only.
            const bool costly = std::string(o.name) == "Hash" || std::string(o.name) == "Threads";
            setOption(set + std::to_string(o.min - 1));
            EXPECT_EQ(value, o.min);
            if (!costly) {
                setOption(set + std::to_string(o.max + 1));
                EXPECT_EQ(value, o.max);
                setOption(set + "99999999999999999999");
                EXPECT_EQ(value, o.max);
            }
            const int inside = o.min + (o.max > o.min ? 1 : 0);
            setOption(set + std::to_string(inside));
            EXPECT_EQ(value, inside);
            setOption(set + "many");
            EXPECT_EQ(value, inside);
            EXPECT_GE(o.defaultValue, o.min);
            EXPECT_LE(o.defaultValue, o.max);
        }
        if (o.kind == OptionKind::Check) {
            ASSERT_NE(o.value, nullptr);
            const int& value = engine->options.*o.value;
            setOption(set + "TRUE");
            EXPECT_EQ(value, 1);
            setOption(set + "yes");
            EXPECT_EQ(value, 0);
        }
    }
}

// Use NNUE and EvalFile through the engine: the network searches, a file that is no network is
// refused with its reason and the network in use kept, a network file loads, and <built-in> gives
// the built-in one back.
TEST(SetOptionEngine, TheNetworkAndItsFile) {
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string junk = dir + "/junk.nnue",
                      network = std::string(OSTREL_SOURCE_DIR) + "/networks/default.nnue";
    writeText(junk, "OSTRELNN and then nothing a network has");
    EngineProcess engine;
    const struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {"setoption name Use NNUE value true", "info string Use NNUE set to true"},
        {"setoption name EvalFile value " + dir + "/none.nnue",
         "info string EvalFile " + dir + "/none.nnue refused: no such file; the network in use is kept"},
        {"setoption name EvalFile value " + junk,
         "info string EvalFile " + junk
             + " refused: shorter than a network's header; the network in use is kept"},
        {"setoption name EvalFile value " + dir,
         "info string EvalFile " + dir + " refused: it cannot be read; the network in use is kept"},
        {"setoption name evalfile value " + network + "  ",
         "info string EvalFile " + network
             + " loaded: 768 x 256 squared clipped ReLU, 1 output, the board mirrored by each king"},
        {"setoption name EvalFile value <built-in>",
         "info string EvalFile <built-in> loaded: 768 x 256 squared clipped ReLU, 1 output, the board mirrored "
         "by each king"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine.sendLine(c.line));
        std::string reply;
        ASSERT_TRUE(engine.readLine(reply)) << c.line;
        EXPECT_EQ(reply, c.reply);
    }
    ASSERT_TRUE(engine.sendLine("position startpos moves e2e4"));
    ASSERT_TRUE(engine.sendLine("eval"));
    std::string line;
    ASSERT_TRUE(engine.waitForLine("Network evaluation: ", &line));
    EXPECT_NE(line.find("(<built-in>)"), std::string::npos) << line;
    ASSERT_TRUE(engine.sendLine("go depth 6"));
    ASSERT_TRUE(engine.waitForLine("bestmove", &line, 30000));
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The README's options table is the option table's, as writeOptionMarkdown writes it.
TEST(Readme, OptionsTableIsTheEngines) {
    std::string expected;
    static std::string* out;
    out = &expected;
    writeOptionMarkdown([](const char* line) { *out += std::string(line) + "\n"; });
    const std::string readme = readText(std::string(OSTREL_SOURCE_DIR) + "/README.md");
    const std::string begin = "<!-- options:begin -->\n", end = "<!-- options:end -->";
    const size_t from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), expected)
        << "paste this table between the markers of README.md:\n"
        << expected;
}

TEST_F(SetOptionTest, HashSizes) {
    struct Case {
        const char* line;
        const char* reply;
        int hash;
        uint32_t buckets;
    };
    const Case cases[] = {
        {"setoption name Hash value 0", "info string Hash tables turned OFF\n", 0, 0},
        {"setoption name HASH value 64", "info string Hash table size is now 64 meg\n", 64, 1048576},
        {"setoption name hash value 3", "info string Hash table size is now 3 meg\n", 3, 32768},
        // A value that is no number keeps the option and the table as they are.
        {"setoption name Hash value junk",
         "info string Hash value \"junk\" is not a number; the table is kept\n", 3, 32768},
        {"setoption name Hash", "info string Hash value \"\" is not a number; the table is kept\n", 3, 32768},
        {"setoption name Hash value -5", "info string Hash tables turned OFF\n", 0, 0},
        {"setoption value 2 name Hash", "info string Hash table size is now 2 meg\n", 2, 32768},
        {"setoption junk words name Hash value 1", "info string Hash table size is now 1 meg\n", 1, 16384},
    };
    for (const Case& c : cases) {
        const HashBucket* before = engine->pool.table.buckets;
        EXPECT_EQ(setOption(c.line), c.reply) << c.line;
        if (std::strstr(c.reply, "kept")) {
            EXPECT_EQ(engine->pool.table.buckets, before) << c.line;
        }
        EXPECT_EQ(engine->options.hash, c.hash) << c.line;
        EXPECT_EQ(engine->pool.table.buckets != nullptr, c.buckets != 0) << c.line;
        if (engine->pool.table.buckets) {
            EXPECT_EQ(engine->pool.table.bucketCount, c.buckets) << c.line;
            EXPECT_EQ(engine->pool.table.age, 0u);
            // A fresh table is empty: nothing is found in any bucket.
            for (uint32_t i = 0; i < engine->pool.table.bucketCount; i += 997)
                for (const HashEntry& e : engine->pool.table.buckets[i].slot)
                    ASSERT_EQ(e.check | e.data, 0u) << c.line;
        }
    }
}

TEST_F(SetOptionTest, Ponder) {
    struct Case {
        const char* line;
        const char* reply;
        int ponder;
    };
    const Case cases[] = {
        {"setoption name Ponder value TRUE", "info string ponder set ON\n", 1},
        {"setoption name Ponder value false", "info string ponder set OFF\n", 0},
        {"setoption name ponder value true", "info string ponder set ON\n", 1},
        {"setoption name Ponder value yes", "info string ponder set OFF\n", 0},
        {"setoption name Ponder value true really", "info string ponder set OFF\n", 0},
        {"setoption name Ponder", "info string ponder set OFF\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setOption(c.line), c.reply) << c.line;
        EXPECT_EQ(engine->options.ponder, c.ponder) << c.line;
    }
}

TEST_F(SetOptionTest, UnknownNames) {
    const std::string longName(100, 'Q');
    const std::string longValue(5000, 'v');
    struct Case {
        std::string line;
        std::string reply;
    };
    const Case cases[] = {
        {"setoption name Colour value red", "info string colour not recognized\n"},
        {"setoption name Clear Cache", "info string clear cache not recognized\n"},
        {"setoption", "info string  not recognized\n"},
        {"setoption value 5", "info string  not recognized\n"},
        // Names are cut to 46 characters and values to 510.
        {"setoption name " + longName + " value " + longValue,
         "info string " + std::string(46, 'q') + " not recognized\n"},
        {"setoption name Hash " + longName, "info string hash " + std::string(41, 'q') + " not recognized\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(setOption(c.line), c.reply) << c.line;
    EXPECT_EQ(engine->options.hash, 32);
    EXPECT_EQ(engine->options.ponder, 1);
    // A Hash value far longer than its room still reads as a number, capped at 4096 megabytes.
    EXPECT_EQ(hashBucketCount(4096), hashBucketCount(100000));
}

TEST_F(SetOptionTest, PersonalityFile) {
    dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/My Files").c_str(), 0755), 0);
    const std::string path = dir + "/My Files/Eval.TXT";
    writeText(path, "pval 900 1100\n");

    const std::string missing = dir + "/missing.txt";
    const std::string loaded = "info string 1 parameters changed out of 45 total\n";
    auto named = [](const std::string& file) { return "info string personality file = |" + file + "|\n"; };
    struct Case {
        std::string line;
        std::string reply;
        bool loaded;
    };
    const Case cases[] = {
        // The path keeps its case and inner blanks; line ends are dropped.
        {"setoption name personalityFile value " + path + "\r\n", loaded + named(path), true},
        {"setoption name PersonalityFile value    " + path, loaded + named(path), true},
        {"setoption name personalityFile value " + path + "   \t ", loaded + named(path), true},
        {"setoption name personalityFile value <empty>", named("<empty>"), false},
        {"setoption name personalityFile value", named(""), false},
        {"setoption name personalityFile", "info string personality file parse error\n", false},
        {"setoption name personalityFile value " + missing,
         "info string personalityFile " + missing + " does not exist.\n" + named(missing), false},
        {"setoption name personalityFile value " + dir,
         "info string personalityFile " + dir + " cannot be read.\n" + named(dir), false},
    };
    for (const Case& c : cases) {
        defaultEvalTables(engine->eval);
        EXPECT_EQ(setOption(c.line), c.reply) << c.line;
        const ScorePair* params = engine->eval.params;
        EXPECT_EQ(params[P_pval], makePair(c.loaded ? 900 : 800, c.loaded ? 1100 : 1050)) << c.line;
        EXPECT_EQ(params[P_nval], c.loaded ? 0u : makePair(3500, 3900)) << c.line;
    }
}

// The same replies from the engine itself, and its log lines.
TEST(SetOptionEngine, RepliesAndLog) {
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string log = dir + "/engine.log";
    const std::string personality = dir + "/Style One.txt";
    writeText(personality, "rook7th 50 150\n");

    EngineProcess engine({"-log", log});
    ASSERT_TRUE(engine.started());
    struct Exchange {
        std::string command;
        std::vector<std::string> replies;
    };
    const Exchange exchanges[] = {
        {"setoption name Hash value 0", {"info string Hash tables turned OFF"}},
        {"setoption name HASH value 64", {"info string Hash table size is now 64 meg"}},
        {"setoption name Ponder value TRUE", {"info string ponder set ON"}},
        {"setoption name Ponder value off", {"info string ponder set OFF"}},
        {"setoption name Colour value red", {"info string colour not recognized"}},
        {"setoption name personalityFile value " + personality,
         {"info string 2 parameters changed out of 45 total",
          "info string personality file = |" + personality + "|"}},
        {"setoption name personalityFile value " + dir + "/none.txt",
         {"info string personalityFile " + dir + "/none.txt does not exist.",
          "info string personality file = |" + dir + "/none.txt|"}},
        {"setoption name personalityFile value <EMPTY>", {"info string personality file = |<EMPTY>|"}},
        {"setoption name Hash value 100000", {"info string Hash table size is now 4096 meg"}},
        {"setoption name Hash value 1", {"info string Hash table size is now 1 meg"}},
        {"isready", {"readyok"}},
    };
    // Exactly the listed number of lines is read per command, so a surplus line would be taken as
    // the next command's answer and fail there; the closing isready catches one after the last
    // Hash.
    for (const Exchange& x : exchanges) {
        ASSERT_TRUE(engine.sendLine(x.command));
        for (const std::string& want : x.replies) {
            std::string line;
            ASSERT_TRUE(engine.readLine(line, 120000)) << x.command;
            EXPECT_EQ(line, want) << x.command;
        }
    }
    ASSERT_TRUE(engine.sendLine("quit"));
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status, 20000));
    EXPECT_EQ(status, 0);

    const std::string text = readText(log);
    // Each text may stand anywhere in the log, but its own lines must follow each other. The entry
    // counts are the size over 64: 32 meg at start-up gives 33554432 / 64 = 524288.
    for (const char* want :
         {"Total hash entries: 524288\nTotal size used: 33554432\n",  // start-up
          "Hash tables turned off\n", "Total hash entries: 1048576\nTotal size used: 67108864\n",
          "Ponder set to 1\n", "Ponder set to 0\n", "option colour (value red) not understood.\n",
          "Total hash entries: 67108864\nTotal size used: 4294967296\n"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    std::system(("rm -rf '" + dir + "'").c_str());
}

constexpr bool Sanitized = AddressSanitized;

// A table that cannot be had leaves the engine without one: it says so and goes on searching.
// The engine runs with about 1 GB of address space (the sanitizer build: with its largest
// allocation cut to 1 GB instead, as it needs far more address space for itself).
TEST(SetOptionEngine, HashThatCannotBeAllocated) {
    if (ThreadSanitized) GTEST_SKIP() << "the thread sanitizer needs more address space than the limit leaves";
    const char* saved = std::getenv("ASAN_OPTIONS");
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards saved
    // only tells whether the variable was set.
    const std::string savedText = saved ? saved : "";
    if (Sanitized)
        setenv("ASAN_OPTIONS", (savedText + ":allocator_may_return_null=1:max_allocation_size_mb=1024").c_str(),
               1);
    // The child takes the environment in force at its start, so the variable is set before this
    // line. In the plain build a shell lowers its own limit and exec replaces it with the engine,
    // so the limit does not bind this test, and the exit status read at the end is the engine's.
    EngineProcess engine =
        Sanitized ? EngineProcess()
                  : EngineProcess({"-c", "ulimit -v 1000000 && exec '" OSTREL_BINARY "'"}, "/bin/sh");
    if (Sanitized) {
        if (saved) setenv("ASAN_OPTIONS", savedText.c_str(), 1);
        else unsetenv("ASAN_OPTIONS");
    }
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.sendLine("setoption name Hash value 4096"));
    std::string line;
    ASSERT_TRUE(engine.readLine(line, 30000));
    EXPECT_EQ(line, "info string Hash table of 4096 meg could not be allocated, running without one");
    ASSERT_TRUE(engine.sendLine("position startpos"));
    ASSERT_TRUE(engine.sendLine("go depth 3"));
    EXPECT_TRUE(engine.waitForLine("bestmove", &line, 60000));
    // A small size after the failure shows that the engine can still get a table later: 2 meg fits
    // under either limit.
    ASSERT_TRUE(engine.sendLine("setoption name Hash value 2"));
    EXPECT_TRUE(engine.waitForLine("info string Hash table size is now 2 meg"));
    ASSERT_TRUE(engine.sendLine("quit"));
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status, 20000));
    EXPECT_EQ(status, 0);
}

// With the table turned off the engine still searches and answers.
TEST(SetOptionEngine, SearchesWithoutTable) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.sendLine("setoption name Hash value 0"));
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "info string Hash tables turned OFF");
    ASSERT_TRUE(engine.sendLine("isready"));
    ASSERT_TRUE(engine.waitForLine("readyok"));
    ASSERT_TRUE(engine.sendLine("position startpos moves e2e4 e7e5"));
    ASSERT_TRUE(engine.sendLine("go depth 4"));
    // The move itself is not compared; what counts is that the search ends with an answer when it
    // has no table.
    EXPECT_TRUE(engine.waitForLine("bestmove", &line, 60000));
    ASSERT_TRUE(engine.sendLine("quit"));
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status, 20000));
    EXPECT_EQ(status, 0);
}

namespace {

// The evaluation parameters and search keys of a personality file, as the loader reads it.
struct FileSet {
    ScorePair eval[EvalParamCount];
    SearchParams keys;
};
FileSet readSet(const std::string& path) {
    FileSet set;
    SearchKeys keys;
    int changed = 0;
    EXPECT_EQ(readPersonality(path.c_str(), set.eval, &changed, nullptr, nullptr, &keys),
              PersonalityRead::Done);
    set.keys = keys.params;
    return set;
}

bool sameKeys(const SearchParams& a, const SearchParams& b) {
    for (const SearchParamInfo& k : SearchParamTable)
        if (a.*k.field != b.*k.field) return false;
    return true;
}

}  // namespace

// Personality: each built-in personality by name (in any case) puts its evaluation and its search
// in use and empties the table; a name that is none changes nothing; while a personality file is in
// use a choice waits for personalityFile <empty>, which puts it in use.
TEST_F(SetOptionTest, PersonalityByName) {
    const std::string shipped = std::string(OSTREL_SOURCE_DIR) + "/personalities/";
    const FileSet builtin = readSet(shipped + "defaults.txt"), tuned = readSet(shipped + "tuned.txt"),
                  strong = readSet(shipped + "strong.txt"), pawnLover = readSet(shipped + "pawn-lover.txt");
    const auto named = [](const std::string& file) {
        return "info string personality file = |" + file + "|\n";
    };
    struct Step {
        std::string line;
        std::string reply;
        const FileSet* inUse;
        bool tableEmptied;
    };
    const Step steps[] = {
        {"setoption name Personality value STRONG", "info string Personality set to strong\n", &strong, true},
        {"setoption name Personality value weak",
         "info string Personality value \"weak\" is none of builtin tuned strong; it stays strong\n", &strong,
         false},
        {"setoption name personalityFile value " + shipped + "pawn-lover.txt",
         "info string 45 parameters changed out of 45 total\n" + named(shipped + "pawn-lover.txt"), &pawnLover,
         true},
        {"setoption name Personality value tuned",
         "info string Personality set to tuned; the personality file stays in use until personalityFile is set to "
         "<empty>\n",
         &pawnLover, false},
        {"setoption name personalityFile value <empty>", named("<empty>"), &tuned, true},
        {"setoption name personalityFile value <empty>", named("<empty>"), &tuned, false},
        {"setoption name Personality value builtin", "info string Personality set to builtin\n", &builtin,
         true},
    };
    resizeTable(engine->pool, 1);
    for (const Step& s : steps) {
        store(engine->pool.table, 0xABCDEF0123456789ULL, 6, 33, BoundExact, 0x456);
        EXPECT_EQ(setOption(s.line), s.reply) << s.line;
        for (int i = 0; i < EvalParamCount; i++)
            EXPECT_EQ(engine->eval.params[i], s.inUse->eval[i]) << s.line << ": " << EvalParamTable[i].name;
        EXPECT_TRUE(sameKeys(engine->search.p, s.inUse->keys)) << s.line;
        TableEntry entry;
        EXPECT_EQ(!probe(engine->pool.table, 0xABCDEF0123456789ULL, entry), s.tableEmptied) << s.line;
    }
    EXPECT_STREQ(engine->personality, "built-in");
}

namespace {

std::vector<std::string> WrittenLines;
void collectLine(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WrittenLines.push_back(text);
}

}  // namespace

// The tuning build's options, as OpenBench's SPSA reads and sets them: one spin line per search key
// with its default and range; a value set is held to the range and holds over a Personality chosen
// after it; a word that is no number changes nothing; a name that is no key is left to the table.
TEST_F(SetOptionTest, SearchKeyOptionsOfTheTuningBuild) {
    WrittenLines.clear();
    writeSearchKeyOptionLines(collectLine);
    ASSERT_EQ(WrittenLines.size(), size_t(SearchParamCount));
    for (int i = 0; i < SearchParamCount; i++) {
        const SearchParamInfo& k = SearchParamTable[i];
        EXPECT_EQ(WrittenLines[i], "option name " + std::string(k.name) + " type spin default "
                                       + std::to_string(k.value) + " min " + std::to_string(k.min) + " max "
                                       + std::to_string(k.max) + "\n");
    }
    const auto set = [&](const char* name, const char* value) {
        ::testing::internal::CaptureStdout();
        const bool known = setSearchKeyOption(*engine, name, value);
        const std::string reply = ::testing::internal::GetCapturedStdout();
        return known ? reply : "unknown";
    };
    EXPECT_EQ(set("lmpmaxdepth", "9"), "info string lmpMaxDepth set to 9\n");
    EXPECT_EQ(set("rfpMargin", "99999"), "info string rfpMargin set to 1000\n");
    EXPECT_EQ(set("rfpmargin", "many"),
              "info string rfpMargin value \"many\" is not a number; it stays 1000\n");
    EXPECT_EQ(set("nokey", "1"), "unknown");
    EXPECT_EQ(engine->search.p.lmpMaxDepth, 9);
    setOption("setoption name Personality value strong");
    EXPECT_EQ(engine->search.p.lmpMaxDepth, 9);
    EXPECT_EQ(engine->search.p.rfpMargin, 1000);
    EXPECT_EQ(engine->searchParams.lmpMaxDepth,
              readSet(std::string(OSTREL_SOURCE_DIR) + "/personalities/strong.txt").keys.lmpMaxDepth);
}
