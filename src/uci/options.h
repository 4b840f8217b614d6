// The UCI options: one table of rows, from which "uci" lists them, "setoption" finds and sets
// them (with their range checks), "help" explains them and the README's option table is made.
// Adding an option is a row here and, unless a generic setter serves, its setter.
#pragma once

#include "uci/engine.h"

constexpr int MaxMoveOverhead = 5000;

enum class OptionKind { Check, Spin, Button, String, Combo };

struct UciOption {
    const char* name;  // as "uci" lists it; "setoption" takes it in any case
    OptionKind kind;
    int defaultValue;          // Check (0 or 1) and Spin
    int min, max;              // Spin
    const char* defaultText;   // String: the default as listed; Combo: the default choice
    const char* choices;       // Combo: the values, blank-separated
    int OptionValues::*value;  // the value a generic setter (setCheck, setSpin) writes
    // What setting it does: value is the word(s) after "value", lowercased (empty for none); line
    // is the whole input line as the GUI wrote it, for an option whose value keeps its case.
    void (*set)(Engine& e, const UciOption& option, const char* value, const char* line);
    const char* help;  // one line: what the option does
};

extern const UciOption UciOptions[];
extern const int UciOptionCount;

// The "option name ..." lines of the "uci" reply, one per row in table order (each with its line
// end), to write.
void writeOptionLines(void (*write)(const char* format, ...));

// One line per option for "help" (without line ends), to writeLine: its name, type, range or
// default, and its help.
void writeOptionHelp(void (*writeLine)(const char* line));

// The options as the README's table: a Markdown table of name, type, default, range and effect,
// line by line (without line ends).
void writeOptionMarkdown(void (*writeLine)(const char* line));

// "setoption name NAME [value VALUE]": the row named NAME (any case) sets VALUE; an unknown name
// is reported. words[0] is "setoption"; line is the whole input line, unchanged. In the tuning
// build (cmake -DOSTREL_TUNING=ON) a search key's name sets the key as setSearchKeyOption does, and
// "uci" lists every key after the table's rows (writeSearchKeyOptionLines).
void commandSetOption(Engine& e, int count, char** words, const char* line);

// The tuning build's option of search key name (any case): value held to the key's range, set over
// whatever personality is in use now or later, and answered in an info string (a value that is no
// number is refused). False, with nothing said, when name is no key.
bool setSearchKeyOption(Engine& e, const char* name, const char* value);

// The tuning build's "option name KEY type spin default V min A max B" lines, one per search key.
void writeSearchKeyOptionLines(void (*write)(const char* format, ...));
