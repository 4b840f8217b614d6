// Personality files: text files of "name mg eg" lines that replace the evaluation parameters, and
// of "name value" lines that set the search's keys (search/search_params.h); and the personalities
// built into the engine, chosen by name.
#pragma once

#include "board/types.h"
#include "eval/params.h"
#include "search/search_params.h"

constexpr int PersonalityNameCount = 45;   // the 44 names with rook7th listed a second time
constexpr int PersonalityLineRoom = 1022;  // characters taken per line; the rest is the next line

// What the reader makes of one line of a personality file. Only a LineUsed line can set a
// parameter, and only a LineSearchKey line a search key; the others are skipped without a word by
// the loader.
enum PersonalityLineKind : int {
    LineComment,    // the line, or its first word, starts with '#'
    LineBlank,      // no words at all
    LineWordCount,  // one, two (but a search key's), or four and more words
    LineUsed,       // exactly three words: name, middlegame value, endgame value
    LineSearchKey,  // exactly two words, the first a search key's name: the key and its value
};

// A value word of a used line and what its lane gets.
struct PersonalityValue {
    const char* text;  // the word as written
    int lane;          // the lane's value: the leading number's low 31 bits, sign-extended
    bool whole;        // the word is a number to its end (an optional sign, then digits only)
    bool wraps;        // the number lies outside the lane's range, so the lane holds another value
};

// One line as the reader takes it. The texts point into the reader's line buffer and last only
// while the line is being reported.
struct PersonalityLine {
    int number;      // line of the file, from 1
    bool continued;  // the rest of a line longer than PersonalityLineRoom, read as a line of its own
    PersonalityLineKind kind;
    int words;         // words found
    const char* name;  // the first word (LineUsed, LineSearchKey and any two-word line; null otherwise)
    PersonalityValue mg, eg;
    ScorePair value;  // the pair the line stores
    int param;        // the parameter it sets, -1 when the name is none of them
    int matches;      // names matched: 0, 1, or 2 for rook7th (listed twice)
    // LineSearchKey: the key (its index in SearchParamTable) and its value word. The key takes the
    // value only when the word is a whole number (keyWord.whole), held to the key's range (held).
    int key;
    PersonalityValue keyWord;
    int keyValue;
    bool held;
};

// The search keys a personality sets: every key at its default but the ones its lines name (the
// last line of a key winning), and how many lines set one.
struct SearchKeys {
    SearchParams params;
    int changed;
};

enum class PersonalityRead { Done, Missing, Unreadable };

// Reads the file at path as the engine loads it: every parameter of set (EvalParamCount pairs)
// becomes 0, then each used line stores its pair into the parameter it names, the last line of
// a name winning. onLine (when given) is told every line in order, with context. *changed gets
// the number of names matched, rook7th counting twice. The search keys go to keys (when given).
// Missing when the path has no status; Unreadable when it is no plain file (a folder, a pipe or a
// device is not opened at all: reading it could wait or go on for ever), cannot be opened or fails
// while read. Only Done leaves set, *changed and keys meaningful.
PersonalityRead readPersonality(const char* path, ScorePair* set, int* changed,
                                void (*onLine)(const PersonalityLine& line, void* context) = nullptr,
                                void* context = nullptr, SearchKeys* keys = nullptr);

// The same for a personality's text held in memory (0-terminated), read line by line as a file is.
void readPersonalityText(const char* text, ScorePair* set, int* changed,
                         void (*onLine)(const PersonalityLine& line, void* context) = nullptr,
                         void* context = nullptr, SearchKeys* keys = nullptr);

// The personalities built into the engine, chosen by name (the Personality option): builtin, the
// engine's own evaluation and search; tuned, personalities/tuned.txt; strong, personalities/strong.txt
// (the tuned evaluation with the selective search). Their texts are compiled in.
struct BuiltInPersonality {
    const char* name;
    const unsigned char* text;  // 0-terminated; null: the built-in parameters and keys
};
extern const BuiltInPersonality BuiltInPersonalities[];
extern const int BuiltInPersonalityCount;

// The index of the built-in personality named name (any case), -1 for none.
int builtInPersonalityIndex(const char* name);

// The evaluation tables and the search keys of built-in personality index.
void builtInPersonality(int index, EvalTables& eval, SearchParams& keys);

struct Engine;

// Replaces the engine's evaluation parameters and search keys by the contents of the file at path
// and rebuilds its evaluation tables (every evaluator's caches then empty themselves before their
// next use) and its search rules, and names the file (with the number of names it matched) as the
// parameters in use. Every parameter the file does not name becomes 0, every search key it does
// not name takes its default. An empty path or "<empty>" (any case) does nothing; a missing or
// unreadable file is reported in an info string and changes nothing. True when the parameters
// were replaced: the scores a search stored with the old ones are then the caller's to empty.
bool loadPersonality(Engine& e, const char* path);

// Rebuilds the engine's search rules from its search keys, with the tuning build's options over them.
void buildEngineSearch(Engine& e);

// Puts the engine on built-in personality index (its evaluation and its search), named as the
// parameters in use ("built-in" for builtin). The table is the caller's to empty.
void useBuiltInPersonality(Engine& e, int index);

// True when the system can report the status of path.
bool fileExists(const char* path);
