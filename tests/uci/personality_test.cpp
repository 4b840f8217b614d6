// Personality files: which lines count, how values are read, and what a bad file leaves alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/score_pair.h"
#include "eval/eval_support.h"
#include "eval/params.h"
#include "search/pool.h"
#include "search/tt.h"
#include "support/personality_files.h"
#include "uci/personality.h"
#include "uci/uci.h"

namespace {

class PersonalityTest : public PersonalityFiles {
protected:
    bool atDefaults() {
        for (int i = 0; i < EvalParamCount; i++)
            if (params()[i] != makePair(EvalParamTable[i].mg, EvalParamTable[i].eg)) return false;
        return true;
    }
};

std::string changedLine(int count) {
    return "info string " + std::to_string(count) + " parameters changed out of 45 total\n";
}

}  // namespace

TEST_F(PersonalityTest, FileContents) {
    struct Set {
        int index;
        int mg, eg;
    };
    struct Case {
        const char* what;
        std::string text;
        int changed;
        std::vector<Set> set;  // every other parameter ends at 0
    };
    const std::string longWord(1022, 'x');
    const Case cases[] = {
        {"empty file", "", 0, {}},
        {"one line", "pval 900 1100\n", 1, {{P_pval, 900, 1100}}},
        {"rook7th counts twice", "rook7th 50 150\n", 2, {{P_rook7th, 50, 150}}},
        {"four words skipped", "pval 900 1100 5\n", 0, {}},
        {"two words skipped", "pval 900\n\n   \n", 0, {}},
        {"names are case-sensitive", "Pval 900 1100\nPVAL 1 1\n", 0, {}},
        {"unknown name", "queenvalue 1 2\n", 0, {}},
        {"comments", "# pval 1 2\n#pval 3 4\n#\nnval 5 6\n", 1, {{P_nval, 5, 6}}},
        {"last line wins, each counts", "pval 1 2\nbval 3 4\npval 5 6\n", 3, {{P_pval, 5, 6}, {P_bval, 3, 4}}},
        {"tabs and CR LF", "hmb\t-7\t+8\r\nqpair  -1   -2  \r\n", 2, {{P_hmb, -7, 8}, {P_qpair, -1, -2}}},
        {"leading digits only", "nmob 12abc x\nbmob -x 7.9\n", 2, {{P_nmob, 12, 0}, {P_bmob, 0, 7}}},
        {"no line end at the end", "islands -3 -6", 1, {{P_islands, -3, -6}}},
        {"values wrap at 31 bits",
         "pval 1073741824 -1073741825\nnval 2147483648 3221225473\n",
         2,
         {{P_pval, -(1 << 30), (1 << 30) - 1}, {P_nval, 0, -(1 << 30) + 1}}},
        // At most 1022 characters are taken; the rest of the line is read as the next line.
        {"long line split after 1022", longWord + "pval 5 6\n", 1, {{P_pval, 5, 6}}},
        {"long line split inside the name", longWord.substr(1) + "pval 5 6\n", 0, {}},
    };
    for (const Case& c : cases) {
        const std::string out = load(writeFile("p.txt", c.text));
        EXPECT_EQ(out, changedLine(c.changed)) << c.what;
        for (int i = 0; i < EvalParamCount; i++) {
            ScorePair want = 0;
            for (const Set& s : c.set)
                if (s.index == i) want = makePair(s.mg, s.eg);
            EXPECT_EQ(pairMg(params()[i]), pairMg(want)) << c.what << ": " << EvalParamTable[i].name;
            EXPECT_EQ(pairEg(params()[i]), pairEg(want)) << c.what << ": " << EvalParamTable[i].name;
        }
    }
}

// Every one of the 44 names is recognised; the full set counts 45 (rook7th twice).
TEST_F(PersonalityTest, AllNames) {
    std::string text;
    for (int i = 0; i < EvalParamCount; i++)
        text += std::string(EvalParamTable[i].name) + " " + std::to_string(i + 1) + " " + std::to_string(-i - 1)
              + "\n";
    EXPECT_EQ(load(writeFile("all.txt", text)), changedLine(45));
    for (int i = 0; i < EvalParamCount; i++) EXPECT_EQ(params()[i], makePair(i + 1, -i - 1)) << i;
}

TEST_F(PersonalityTest, NothingToLoadChangesNothing) {
    const std::string missing = dir + "/nope.txt";
    // A pipe with no writer would block the reader for ever; a device would never end.
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string out;
    };
    const Case cases[] = {
        {fifo, "info string personalityFile " + fifo + " cannot be read.\n"},
        {"/dev/zero", "info string personalityFile /dev/zero cannot be read.\n"},
        {"", ""},
        {"<empty>", ""},
        {"<EMPTY>", ""},
        {"<Empty>", ""},
        {missing, "info string personalityFile " + missing + " does not exist.\n"},
        // A directory exists but cannot be read as a file.
        {dir, "info string personalityFile " + dir + " cannot be read.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.path), c.out) << c.path;
        EXPECT_TRUE(atDefaults()) << c.path;
        EXPECT_STREQ(engine->personality, "built-in") << c.path;
    }
    EXPECT_TRUE(fileExists(dir.c_str()));
    EXPECT_FALSE(fileExists(missing.c_str()));
    EXPECT_TRUE(fileExists(writeFile("here.txt", "").c_str()));
}

// A loaded file rebuilds the tables and throws away everything computed with the old values: the
// evaluation caches at their next refresh, and (through the option) the engine's table.
TEST_F(PersonalityTest, LoadRebuildsTablesAndEmptiesCaches) {
    const std::string path = writeFile("p.txt", "pval 900 1100\n");
    Engine& e = *engine;
    resizeTable(e.pool, 1);
    store(e.pool.table, 0xABCDEF0123456789ULL, 6, 33, BoundExact, 0x456);
    EvalCaches& caches = testCaches();
    refreshEvalCaches(caches, e.eval);
    caches.pawns.entries[131071].key = 9;
    caches.scores.entries[4095].key = 10;

    ::testing::internal::CaptureStdout();
    char line[600];
    std::snprintf(line, sizeof line, "setoption name personalityFile value %s", path.c_str());
    uciHandleLine(e, line);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              changedLine(1) + "info string personality file = |" + path + "|\n");
    TableEntry entry;
    EXPECT_FALSE(probe(e.pool.table, 0xABCDEF0123456789ULL, entry));
    refreshEvalCaches(caches, e.eval);
    EXPECT_EQ(caches.pawns.entries[131071].key, 0u);
    EXPECT_EQ(caches.scores.entries[4095].key, 0u);
    EXPECT_EQ(e.eval.pieceValue[Pawn], 110);
    EXPECT_EQ(e.eval.pieceValue[Queen], 0);
    EXPECT_EQ(e.eval.psq[White][Knight][E4], 0u);                 // no square values, no material
    EXPECT_EQ(e.eval.psq[White][Pawn][E4], makePair(900, 1100));  // ptabm is 0 now
    EXPECT_EQ(e.eval.tempoTable[24], 0);
}

// The files shipped in personalities/: the defaults file is the built-in set, and the example
// changes only the parameters it says it changes.
TEST_F(PersonalityTest, ShippedFiles) {
    const std::string shipped = std::string(OSTREL_SOURCE_DIR) + "/personalities/";
    EXPECT_EQ(load(shipped + "defaults.txt"), changedLine(45));
    EXPECT_TRUE(atDefaults());

    load(shipped + "pawn-lover.txt");
    for (int i = 0; i < EvalParamCount; i++) {
        const std::string name = EvalParamTable[i].name;
        if (name == "pval") EXPECT_EQ(params()[i], makePair(900, 1150));
        else if (name == "passed") EXPECT_EQ(params()[i], makePair(20, 30));
        else if (name == "ppinc") EXPECT_EQ(params()[i], makePair(130, 200));
        else EXPECT_EQ(params()[i], makePair(EvalParamTable[i].mg, EvalParamTable[i].eg)) << name;
    }
}

namespace {

std::string keysLine(int count) {
    return "info string " + std::to_string(count) + " search keys set out of "
         + std::to_string(SearchParamCount) + "\n";
}

// The search keys in use differ from their defaults in exactly these (every other key at its
// default): a test's expectation, named.
void expectKeys(const SearchParams& in, const std::vector<std::pair<const char*, int>>& set, const char* what) {
    for (const SearchParamInfo& k : SearchParamTable) {
        int want = k.value;
        for (const auto& [name, value] : set)
            if (std::string(name) == k.name) want = value;
        EXPECT_EQ(in.*k.field, want) << what << ": " << k.name;
    }
}

}  // namespace

// Search keys: a two-word line whose first word names a key sets it (a whole number held to its
// range, the last line winning); any other two-word line is skipped as it always was, and a file
// without key lines is answered as before, every key at its default.
TEST_F(PersonalityTest, SearchKeys) {
    struct Case {
        const char* what;
        std::string text;
        std::string reply;
        std::vector<std::pair<const char*, int>> keys;
    };
    const Case cases[] = {
        {"one key", "lmpMaxDepth 8\n", changedLine(0) + keysLine(1), {{"lmpMaxDepth", 8}}},
        {"beside evaluation lines",
         "pval 900 1100\nlmrLogLog 1\n",
         changedLine(1) + keysLine(1),
         {{"lmrLogLog", 1}}},
        {"held to the range",
         "rfpMargin 99999\nlmrBase -99999\n",
         changedLine(0) + keysLine(2),
         {{"rfpMargin", 1000}, {"lmrBase", -200}}},
        {"past 64 bits, held too",
         "rfpMargin 99999999999999999999999\n",
         changedLine(0) + keysLine(1),
         {{"rfpMargin", 1000}}},
        {"last line wins, each counts",
         "lmpMaxDepth 8\nlmpMaxDepth 6\n",
         changedLine(0) + keysLine(2),
         {{"lmpMaxDepth", 6}}},
        {"tabs, CR LF, no line end at the end",
         "iirMinDepth\t+9\r\naspirationWindow 20",
         changedLine(0) + keysLine(2),
         {{"iirMinDepth", 9}, {"aspirationWindow", 20}}},
        {"no whole number: skipped", "lmpMaxDepth 8x\nrfpMargin -\n", changedLine(0), {}},
        {"names are case-sensitive", "LmpMaxDepth 8\n", changedLine(0), {}},
        {"three words: an evaluation line", "lmpMaxDepth 8 8\n", changedLine(0), {}},
        {"an evaluation name with one value", "pval 900\n", changedLine(0), {}},
        {"commented out", "# lmpMaxDepth 8\n#lmpMaxDepth 8\n", changedLine(0), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(writeFile("p.txt", c.text)), c.reply) << c.what;
        expectKeys(engine->search.p, c.keys, c.what);
    }

    // The files shipped before search keys existed read as they did: one reply line, every key at
    // its default. The strong set is the Personality of its name.
    const std::string shipped = std::string(OSTREL_SOURCE_DIR) + "/personalities/";
    for (const char* file : {"defaults.txt", "tuned.txt", "pawn-lover.txt"}) {
        const std::string reply = load(shipped + file);
        EXPECT_EQ(reply.find('\n'), reply.size() - 1) << file << ": " << reply;
        expectKeys(engine->search.p, {}, file);
    }
    load(shipped + "strong.txt");
    EvalTables* strong = new EvalTables();
    SearchParams strongKeys;
    builtInPersonality(builtInPersonalityIndex("strong"), *strong, strongKeys);
    for (int i = 0; i < EvalParamCount; i++)
        EXPECT_EQ(params()[i], strong->params[i]) << EvalParamTable[i].name;
    for (const SearchParamInfo& k : SearchParamTable)
        EXPECT_EQ(engine->search.p.*k.field, strongKeys.*k.field) << k.name;
    delete strong;
}
