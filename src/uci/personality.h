// Personality files: text files of "name mg eg" lines that replace the evaluation parameters.
#pragma once

constexpr int PersonalityNameCount = 45;  // the 44 names with rook7th listed a second time

// Replaces EvalParams by the contents of the file at path and rebuilds the evaluation tables.
// Every parameter the file does not name becomes 0. An empty path or "<empty>" (any case) does
// nothing; a missing or unreadable file is reported in an info string and changes nothing.
void loadPersonality(const char* path);

// True when the system can report the status of path.
bool fileExists(const char* path);
