/*
 * Reads the command line against a table of options and prints the usage text. engineOptions
 * builds a table whose entries point into the caller's CommandLine; parseCommandLine then walks
 * the arguments from left to right, looks each name up and writes the value straight through the
 * entry's pointer. The caller decides what to do with the result, including whether to call
 * printUsage.
 */
#include "frame/cmdline.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "frame/output.h"
#include "frame/text.h"

// The table holds pointers into flags, so flags must outlive its use. A new option needs its entry
// before the empty one and a larger EngineOptionCount.
void engineOptions(CommandLine& flags, CommandOption (&table)[EngineOptionCount]) {
    table[0] = {"log", flags.logFileName, OptionType::Text, int(sizeof flags.logFileName)};
    table[1] = {"cpu", &flags.clockMode, OptionType::Integer, 0};
    table[2] = {"quiet", &flags.quiet, OptionType::Integer, 0};
    // The empty name stops the search in parseCommandLine, which then reports an error before
    // using the null setting.
    table[3] = {"", nullptr, OptionType::Flag, 0};
}

namespace {

// Base 10 like atoi (text that is no number gives 0), but held to the range of int.
int readInteger(const char* text) {
    // strtol stops at the first character that does not fit, so "12abc" gives 12. It saturates at
    // the range of long, and the tests below narrow that to int: "5000000000" gives 2147483647.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

}  // namespace

int parseCommandLine(int argc, const char* const* argv, const CommandOption* table) {
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            sendError("Error in command line processing.  option expected at argument %d\n", i);
            return 1;
        }
        if (sameIgnoringCase(arg, "--help") || sameIgnoringCase(arg, "-help") || sameIgnoringCase(arg, "-h"))
            return CommandLineHelp;
        // A lone "-" leaves an empty name to look for; the search stops at the end entry and the
        // argument is reported as not found.
        const CommandOption* option = table;
        while (option->name[0] && !sameIgnoringCase(option->name, arg + 1)) option++;
        if (!option->name[0]) {
            sendError("Error. option %s not found.\n", arg + 1);
            return 1;
        }
        if (option->type == OptionType::Flag) {
            *static_cast<int*>(option->setting) = 1;
            continue;
        }
        // Tested before the next argument is taken, so an entry of unknown type writes nothing.
        const bool knownType = option->type == OptionType::Text || option->type == OptionType::Integer
                            || option->type == OptionType::Float;
        if (!knownType) {
            sendError("Error.  Do not understand command line switch.");
            return 1;
        }
        if (i + 1 >= argc) {
            sendError("Error.  No argument.\n");
            return 1;
        }
        // The value is taken as it stands, even with a leading minus: "-cpu -1" sets -1, and "-log
        // --help" names a file instead of asking for help.
        const char* value = argv[++i];
        switch (option->type) {
        case OptionType::Text: {
            const size_t length = std::strlen(value);
            // The terminator needs a place too: a capacity of 512 accepts 511 characters and
            // refuses 512.
            if (length >= size_t(option->capacity)) {
                sendError("Error.  Argument of option %s longer than %d characters.\n", option->name,
                          option->capacity - 1);
                return 1;
            }
            std::memcpy(option->setting, value, length + 1);
            break;
        }
        case OptionType::Integer: *static_cast<int*>(option->setting) = readInteger(value); break;
        case OptionType::Float: *static_cast<double*>(option->setting) = std::strtod(value, nullptr); break;
        case OptionType::Flag: break;
        }
    }
    return 0;
}

void printUsage(const char* program, void (*write)(const char* format, ...)) {
    write("usage: %s [-log FILE] [-cpu N] [-quiet N]\n", program);
    write("       %s bench [DEPTH]\n", program);
    write("\n");
    write("A UCI chess engine: a chess GUI starts it and talks to it on standard input and output.\n");
    write("Each option is a minus sign and its name (in any case), then its value:\n");
    write("  -log FILE          append the whole dialogue and a trace of every search to FILE\n");
    // sizeof does not evaluate its operand, so the member's size is had without an object, and the
    // printed limit (511) follows the array.
    write("                     (a name of at most %d characters; no log when it cannot be opened)\n",
          int(sizeof CommandLine::logFileName) - 1);
    write("  -cpu N             N other than 0: every clock reading is cut to whole seconds\n");
    write("  -quiet N           N other than 0: the search sends no \"info currmove\" lines\n");
    write("  --help, -help, -h  this text on standard output, and nothing else\n");
    write("With bench first, the engine searches its fixed bench positions DEPTH iterations deep (by\n");
    write("default the depth of its signature), prints the nodes of each, their total and the speed,\n");
    write("and ends.\n");
}
