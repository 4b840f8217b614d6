// Personality files: text files of "name mg eg" lines that replace the evaluation parameters.
#pragma once

#include "board/types.h"

constexpr int PersonalityNameCount = 45;   // the 44 names with rook7th listed a second time
constexpr int PersonalityLineRoom = 1022;  // characters taken per line; the rest is the next line

// What the reader makes of one line of a personality file. Only a LineUsed line can set a
// parameter; the others are skipped without a word by the loader.
enum PersonalityLineKind : int {
    LineComment,    // the line, or its first word, starts with '#'
    LineBlank,      // no words at all
    LineWordCount,  // one, two, or four and more words
    LineUsed,       // exactly three words: name, middlegame value, endgame value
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
    const char* name;  // the first word (LineUsed only, null otherwise)
    PersonalityValue mg, eg;
    ScorePair value;  // the pair the line stores
    int param;        // the parameter it sets, -1 when the name is none of them
    int matches;      // names matched: 0, 1, or 2 for rook7th (listed twice)
};

enum class PersonalityRead { Done, Missing, Unreadable };

// Reads the file at path as the engine loads it: every parameter of set (EvalParamCount pairs)
// becomes 0, then each used line stores its pair into the parameter it names, the last line of
// a name winning. onLine (when given) is told every line in order, with context. *changed gets
// the number of names matched, rook7th counting twice. Missing when the path has no status;
// Unreadable when it is no plain file (a folder, a pipe or a device is not opened at all: reading
// it could wait or go on for ever), cannot be opened or fails while read. Only Done leaves set and
// *changed meaningful.
PersonalityRead readPersonality(const char* path, ScorePair* set, int* changed,
                                void (*onLine)(const PersonalityLine& line, void* context) = nullptr,
                                void* context = nullptr);

struct Engine;

// Replaces the engine's evaluation parameters by the contents of the file at path and rebuilds
// its evaluation tables (every evaluator's caches then empty themselves before their next use),
// and names the file (with the number of names it matched) as the parameters in use. Every
// parameter the file does not name becomes 0. An empty path or "<empty>" (any case) does nothing;
// a missing or unreadable file is reported in an info string and changes nothing. True when the
// parameters were replaced: the scores a search stored with the old ones are then the caller's to
// empty.
bool loadPersonality(Engine& e, const char* path);

// True when the system can report the status of path.
bool fileExists(const char* path);
