// Clock, waiting, input, memory and file status in a browser (or node), where the engine runs as
// WebAssembly inside a worker. Standard input there is no descriptor one can wait on: emscripten's
// poll() calls stdin always readable, and a read with nothing there fails with EIO, which the
// engine would take for the end of its input. The page hands the lines over instead, through the
// four functions below, which the worker's JavaScript side (web/input_library.js) defines: in
// one build from a ring in shared memory, in the other (for pages that cannot share memory) from
// messages, yielding to the worker's event loop at every wait and now and then at the search's
// polls so that the messages get in.
#if defined(__EMSCRIPTEN__)

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/input_buffer.h"
#include "platform/platform.h"

extern "C" {
// Whether input waits for the engine: bytes of a line, or the end of input. Never waits.
int ostrelInputWaiting();
// Returns when input arrives or after about ms milliseconds, whichever comes first.
void ostrelInputWait(int ms);
// Copies at most room waiting bytes to buf: the count, 0 when none waits, -1 at the end of input.
int ostrelInputRead(char* buf, int room);
}

void fillInputBuffer() {
    int room = 0;
    char* space = bufferFreeSpace(room);
    if (room <= 0) return;
    while (!ostrelInputWaiting()) ostrelInputWait(1000);
    const int got = ostrelInputRead(space, room);
    if (got > 0) bufferAdded(got);
    else if (got < 0) markInputEnd();
}

double readClock(int mode) {
    const double seconds = emscripten_get_now() * 0.001;
    return mode ? double(uint64_t(seconds)) : seconds;
}

void initPlatform() {}

void waitForInput() { ostrelInputWait(1); }

// A worker's wait that input may cut short: nothing here waits on another thread.
void sleepOneMillisecond() { ostrelInputWait(1); }

int inputPending() {
    if (inputAtEnd() || bufferedLineReady(MaxInputLine)) return 1;
    if (!ostrelInputWaiting()) return 0;
    // Take in what is there and answer for whole lines only, as the other systems do.
    fillInputBuffer();
    return inputAtEnd() || bufferedLineReady(MaxInputLine);
}

void* allocateAligned(size_t alignment, uint64_t bytes) {
    // A 32-bit address space: a table of 4 GiB or more cannot be had.
    const uint64_t rounded = (bytes + alignment - 1) & ~uint64_t(alignment - 1);
    if (rounded < bytes || rounded != uint64_t(size_t(rounded))) return nullptr;
    return std::aligned_alloc(alignment, size_t(rounded));
}

// WebAssembly memory has no pages to choose between.
void preferLargePages(void*, uint64_t) {}

void releaseAligned(void* block) { std::free(block); }

void* allocateZeroed(size_t alignment, uint64_t bytes) {
    void* block = allocateAligned(alignment, bytes);
    if (block) std::memset(block, 0, size_t(bytes));
    return block;
}

void releaseZeroed(void* block, uint64_t) { std::free(block); }

bool pathExists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

bool pathIsPlainFile(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// This build runs in one thread: the search polls the input itself.
bool startThread(ThreadHandle& thread, void (*)(void*), void*) {
    thread = {};
    return false;
}

void joinThread(ThreadHandle& thread) { thread = {}; }

#endif
