// The services the engine needs from the operating system: a clock, a short wait for input, a
// non-blocking test for waiting input, the reading of one input line, the writing of one output
// line, aligned memory for the transposition table, the status of paths, threads, and output
// held back around a library that would write its own.
// Nothing outside this folder knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest input line in characters; a longer line is refused whole. The "position" command of
// the longest legal game (11898 moves of at most five characters) fits with room to spare.
constexpr int MaxInputLine = (1 << 17) - 1;
// What readInputLine answers for a line longer than it may hand out.
constexpr int InputLineTooLong = 2;

// Seconds on the system's clock (only differences of readings mean anything). A non-zero mode
// drops the fraction, so two readings differ by whole seconds.
double readClock(int mode);

// Asks the system for what the engine's timing needs, for as long as the process runs: on Windows
// a timer resolution of 1 ms (without it a 1 ms sleep lasts a whole 15.6 ms tick). Call once at
// start-up; the request is given back when the process exits.
void initPlatform();

// Waits until standard input has something to read, or about one millisecond has passed,
// whichever comes first. An idle engine waits here between lines, so a line that arrives is taken
// at once and not after the rest of a sleep.
void waitForInput();

// Sleeps about one millisecond (for a thread that waits on another and must not read input).
void sleepOneMillisecond();

// 1 when readInputLine can be called without blocking: a complete line is waiting (already
// buffered or on standard input), or standard input has reached its end (readInputLine then
// hands out the last unfinished line, or reports the end). Never blocks; works for a pipe, a
// file and an interactive terminal alike.
int inputPending();

// Reads one line of standard input into buf (size bytes, so at most size - 1 characters and at
// most MaxInputLine), without its "\n" or "\r\n". Returns 1 for a line (a final line without a
// line end counts) and 0 at end of input. A longer line is not handed out at all: its bytes are
// dropped up to its line end, those still to come too, and the answer is InputLineTooLong with
// buf empty. Blocks only when called while inputPending() is 0.
int readInputLine(char* buf, int size);

// Writes one whole line of output (length bytes, its "\n" included) to standard output and
// flushes it, from any thread: two threads' lines never mix. Where only the thread that reads
// input may write (the browser's threaded build), a line from another thread waits in a queue
// that thread empties, in order, at its next input poll or wait and before its own next line.
void writeOutputLine(const char* text, size_t length);

// A block of bytes whose address is a multiple of alignment (a power of two), or null when the
// memory cannot be had, a size the address space cannot hold (4 GiB in a 32-bit process)
// included. Only releaseAligned may free it.
void* allocateAligned(size_t alignment, uint64_t bytes);

// Asks the system to back the whole 2 MB pages inside the block with large pages, for a table of
// several megabytes read at random; call it before the block is first touched. Only a hint:
// where the system has no such pages or refuses, nothing changes.
void preferLargePages(void* block, uint64_t bytes);

// The large page preferLargePages asks for, and the alignment a static table needs to start on
// one where the hint is taken (Linux); elsewhere a cache line's, since object formats there
// cannot align further.
constexpr size_t LargePageSize = size_t(2) << 20;
#if defined(__linux__)
constexpr size_t LargePageAlignment = LargePageSize;
#else
constexpr size_t LargePageAlignment = 64;
#endif

// Frees a block from allocateAligned; null is allowed and does nothing.
void releaseAligned(void* block);

// A block of bytes that reads as zeros, on a multiple of alignment (at most LargePageAlignment),
// or null when the memory cannot be had. The system hands out its pages as they are first
// touched, so a large block nobody has written yet costs no memory. Only releaseZeroed, given the
// same size, may free it.
void* allocateZeroed(size_t alignment, uint64_t bytes);
void releaseZeroed(void* block, uint64_t bytes);

// True when the system can report the status of path (a file or a folder).
bool pathExists(const char* path);

// True when path names an ordinary file on disk: not a folder, a pipe or a device, which a
// reader could wait on or read from for ever.
bool pathIsPlainFile(const char* path);

// True when path names a folder.
bool pathIsFolder(const char* path);

// The size in bytes of the ordinary file at path (as pathIsPlainFile judges it); false for
// anything else.
bool plainFileSize(const char* path, uint64_t& bytes);

// What separates the folders of a list of them (as in the PATH variable), and what separates a
// folder from the names inside it.
#if defined(_WIN32)
constexpr char PathListSeparator = ';';
constexpr char FolderSeparator = '\\';
#else
constexpr char PathListSeparator = ':';
constexpr char FolderSeparator = '/';
#endif

// Runs body(context) with the process's standard output (and with errorsToo its standard error)
// going nowhere, for a library that would write its own words into the protocol (the caller says
// what matters in its own). Only while no other thread writes output.
void runWithoutOutput(void (*body)(void* context), void* context, bool errorsToo = false);

// Threads, where the build has them: every build but the browser's two one-thread ones. Without
// them the engine searches in the thread that reads input, which the search polls.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HasThreads = false;
#else
constexpr bool HasThreads = true;
#endif

// A thread of the process, started by startThread; running is false for none.
struct ThreadHandle {
    void* system;
    bool running;
};

// Starts a thread that runs body(context), with a stack deep enough for the deepest search.
// False when no thread could be started (or the build has none); thread is then not running.
bool startThread(ThreadHandle& thread, void (*body)(void* context), void* context);

// Waits until the thread has ended and marks it not running; a thread not running is left alone.
void joinThread(ThreadHandle& thread);
