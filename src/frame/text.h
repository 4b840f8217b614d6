// Small text helpers shared by every reader of input: the command line, the command loop, moves
// given as text and the personality file.
#pragma once

// Blank, tab and the line-end characters separate words.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A to Z become a to z; every other character stays as it is.
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// True when a and b hold the same characters, the case of A to Z ignored.
bool sameIgnoringCase(const char* a, const char* b);

// Turns A to Z of text into a to z, in place.
void lowerCase(char* text);

// Splits text in place at blanks into at most max words, stored in words (room for max + 1
// entries; words[count] is null) and returns their count. What follows the max-th word is left
// unsplit and unread.
int splitWords(char* text, char** words, int max);
