// The four services the engine needs from the operating system: a clock, a short sleep, a
// non-blocking test for waiting input and the reading of one input line. Nothing outside this
// folder knows which system it runs on.
#pragma once

// Longest input line in characters; a longer line is handed out as several.
constexpr int MaxInputLine = 29999;

// Seconds on a monotonic clock (only differences of readings mean anything). A non-zero mode
// drops the fraction, so two readings differ by whole seconds.
double readClock(int mode);

// Sleeps about one millisecond.
void sleepOneMs();

// 1 when readInputLine can be called without blocking: a complete line is waiting (already
// buffered or on standard input), or standard input has reached its end (readInputLine then
// hands out the last unfinished line, or reports the end). Never blocks; works for a pipe, a
// file and an interactive terminal alike.
int inputPending();

// Reads one line of standard input into buf (size bytes, so at most size - 1 characters and at
// most MaxInputLine), without its "\n" or "\r\n". Returns 1 for a line (a final line without a
// line end counts) and 0 at end of input. Blocks only when called while inputPending() is 0.
int readInputLine(char* buf, int size);
