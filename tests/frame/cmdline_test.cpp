// The command-line parser over option tables of every value type.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "frame/cmdline.h"

namespace {

struct Settings {
    char name[8];
    int count;
    double ratio;
    int fast;
    int odd;
};

// A table with one option of each type, and one of a type the parser does not know.
struct Parser {
    Settings s = {"none", 5, 0.5, 0, 0};
    CommandOption table[6] = {
        {"name", s.name, OptionType::Text, int(sizeof s.name)},
        {"count", &s.count, OptionType::Integer, 0},
        {"ratio", &s.ratio, OptionType::Float, 0},
        {"fast", &s.fast, OptionType::Flag, 0},
        {"odd", &s.odd, static_cast<OptionType>(9), 0},
        {"", nullptr, OptionType::Flag, 0},
    };

    // Parses args (program name added) and returns the result; *errors gets standard error.
    int parse(const std::vector<const char*>& args, std::string* errors) {
        std::vector<const char*> argv = {"prog"};
        argv.insert(argv.end(), args.begin(), args.end());
        ::testing::internal::CaptureStderr();
        const int result = parseCommandLine(int(argv.size()), argv.data(), table);
        *errors = ::testing::internal::GetCapturedStderr();
        return result;
    }
};

}  // namespace

TEST(CommandLineParser, ValuesOfEveryType) {
    struct Case {
        std::vector<const char*> args;
        const char* name;
        int count;
        double ratio;
        int fast;
    } cases[] = {
        {{}, "none", 5, 0.5, 0},
        {{"-name", "abc", "-count", "42", "-ratio", "2.25", "-fast"}, "abc", 42, 2.25, 1},
        {{"-NAME", "x", "-Count", "-7", "-FaSt"}, "x", -7, 0.5, 1},
        {{"-count", "1", "-count", "0"}, "none", 0, 0.5, 0},  // the last one counts
        {{"-count", "12abc"}, "none", 12, 0.5, 0},            // read like atoi
        {{"-count", "abc"}, "none", 0, 0.5, 0},
        {{"-count", "99999999999"}, "none", INT_MAX, 0.5, 0},
        {{"-name", "1234567"}, "1234567", 5, 0.5, 0},  // exactly fills the setting
        {{"-name", "-count"}, "-count", 5, 0.5, 0},    // a value may start with a minus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
        Parser p;
        std::string errors;
        EXPECT_EQ(p.parse(c.args, &errors), 0);
        EXPECT_EQ(errors, "");
        EXPECT_STREQ(p.s.name, c.name);
        EXPECT_EQ(p.s.count, c.count);
        EXPECT_EQ(p.s.ratio, c.ratio);
        EXPECT_EQ(p.s.fast, c.fast);
    }
}

TEST(CommandLineParser, Refusals) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"count", "1"}, "Error in command line processing.  option expected at argument 1\n"},
        {{"-fast", "x"}, "Error in command line processing.  option expected at argument 2\n"},
        {{"--count", "1"}, "Error. option -count not found.\n"},
        {{"-helpme"}, "Error. option helpme not found.\n"},
        {{"-counter", "1"}, "Error. option counter not found.\n"},
        {{"-coun", "1"}, "Error. option coun not found.\n"},
        {{"-count"}, "Error.  No argument.\n"},
        {{"-ratio"}, "Error.  No argument.\n"},
        {{"-odd", "1"}, "Error.  Do not understand command line switch."},
        {{"-name", "12345678"}, "Error.  Argument of option name longer than 7 characters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Parser p;
        std::string errors;
        EXPECT_EQ(p.parse(c.args, &errors), 1);
        EXPECT_EQ(errors, c.message);
        EXPECT_STREQ(p.s.name, "none");  // a refused text is not cut to fit
    }
}

// "--help", "-help" and "-h" in any case ask for the usage, with any table, unless a fault
// comes first; the parse ends there, silently.
TEST(CommandLineParser, HelpWords) {
    const std::vector<const char*> asks[] = {
        {"--help"},       {"-help"},   {"-h"}, {"-HeLp"}, {"--HELP"}, {"-count", "1", "-h"},
        {"-h", "-bogus"}, {"-h", "x"},
    };
    for (const auto& args : asks) {
        SCOPED_TRACE(args[0]);
        Parser p;
        std::string errors;
        EXPECT_EQ(p.parse(args, &errors), CommandLineHelp);
        EXPECT_EQ(errors, "");
    }
    Parser p;
    std::string errors;
    EXPECT_EQ(p.parse({"-bogus", "-h"}, &errors), 1);
    EXPECT_EQ(errors, "Error. option bogus not found.\n");
}

TEST(CommandLineParser, EngineTable) {
    const char* argv[] = {"ostrel", "-Log", "trace.txt", "-CPU", "1", "-quiet", "1"};
    CommandLine flags = {};
    CommandOption table[EngineOptionCount];
    engineOptions(flags, table);
    EXPECT_EQ(parseCommandLine(7, argv, table), 0);
    EXPECT_STREQ(flags.logFileName, "trace.txt");
    EXPECT_EQ(flags.clockMode, 1);
    EXPECT_EQ(flags.quiet, 1);

    const std::string longest(511, 'n');
    const char* fits[] = {"ostrel", "-log", longest.c_str()};
    EXPECT_EQ(parseCommandLine(3, fits, table), 0);
    EXPECT_EQ(std::strlen(flags.logFileName), 511u);
}
