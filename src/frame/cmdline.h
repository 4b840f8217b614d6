// Command-line options: "-log FILE", "-cpu N" and "-quiet N" (names in any case), and the usage.
#pragma once

// What the engine's command line sets.
struct CommandLine {
    char logFileName[512];  // empty: no log
    int clockMode;          // non-zero: every clock reading in whole seconds
    int quiet;              // non-zero: the root search sends no "info currmove" lines
};

// What the argument after an option is read as. Flag takes no argument and sets its int to 1.
enum class OptionType { Text, Integer, Float, Flag };

// One entry of an option table; a table ends with an entry whose name is empty.
struct CommandOption {
    const char* name;
    void* setting;  // char[capacity] for Text, int for Integer and Flag, double for Float
    OptionType type;
    int capacity;  // Text only: size of the setting, terminator included
};

// The engine's options, log, cpu and quiet, as a table (ended by its empty entry) that sets the
// fields of flags.
constexpr int EngineOptionCount = 4;
void engineOptions(CommandLine& flags, CommandOption (&table)[EngineOptionCount]);

// What parseCommandLine answers when an argument asks for the usage: "--help", "-help" or "-h"
// (in any case).
constexpr int CommandLineHelp = 2;

// Reads argv[1..argc-1] as "-name value" pairs of the table. Returns 0 when every argument was
// understood, CommandLineHelp when one before any fault asked for the usage, else 1 after
// printing the reason on standard error (settings read before the fault keep their new values).
// An over-long text is refused, never cut.
int parseCommandLine(int argc, const char* const* argv, const CommandOption* table);

// The engine's usage text, every option it reads, for the program named program, written line by
// line with write (sendLine for a usage asked for, sendError after a fault).
void printUsage(const char* program, void (*write)(const char* format, ...));
