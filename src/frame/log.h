// The trace file named by the command-line option "log": the whole dialogue with the GUI and the
// trace of every search.
#pragma once
#include <cstdio>

// The open log (appending, unbuffered), or null when no log was asked for.
extern FILE* LogFile;

// printf-style. Without a log it does nothing and returns 0; otherwise it writes the whole
// message, however long, flushes, and returns the result of the flush (0 when all went out).
int writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
