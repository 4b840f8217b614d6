// Command-line options: "-log FILE", "-cpu N" and "-quiet N" (names in any case).
#pragma once

extern char LogFileName[512];  // empty: no log
extern int ClockMode;          // non-zero: every clock reading in whole seconds
extern int Quiet;              // non-zero: the root search sends no "info currmove" lines

// What the argument after an option is read as. Flag takes no argument and sets its int to 1.
enum class OptionType { Text, Integer, Float, Flag };

// One entry of an option table; a table ends with an entry whose name is empty.
struct CommandOption {
    const char* name;
    void* setting;  // char[capacity] for Text, int for Integer and Flag, double for Float
    OptionType type;
    int capacity;  // Text only: size of the setting, terminator included
};

// The engine's options: log, cpu, quiet.
extern const CommandOption EngineOptions[];

// Reads argv[1..argc-1] as "-name value" pairs of the table. Returns 0 when every argument was
// understood, else 1 after printing the reason on standard error (settings read before the
// fault keep their new values). An over-long text is refused, never cut.
int parseCommandLine(int argc, const char* const* argv, const CommandOption* table);

// The usage text on standard error, for the program named program.
void printUsage(const char* program);
