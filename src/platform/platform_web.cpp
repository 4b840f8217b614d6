// Clock, waiting, input, output, memory, file status and threads in a browser (or node), where the
// engine runs as WebAssembly inside a worker. Standard input there is no descriptor one can wait
// on: emscripten's poll() calls stdin always readable, and a read with nothing there fails with
// EIO, which the engine would take for the end of its input. The page hands the lines over
// instead, through the four functions below, which the worker's JavaScript side
// (web/input_library.js) defines: in one build from a ring in shared memory, in another (for
// pages that cannot share memory) from messages, yielding to the worker's event loop at every
// wait and now and then at the search's polls so that the messages get in.
//
// The threaded build (emscripten's -pthread) reads the same ring, in the engine's worker, and
// runs the search and its helpers in threads, each a worker of emscripten's pool. That worker's
// JavaScript alone holds the ring and the page's port, and it never returns to its event loop:
// so no other thread may read input or print (a line is queued for it), and the requests
// emscripten hands it from other threads (a thread to start) are carried out at its polls and
// waits. Nor may a thread end: emscripten would give its worker back to the pool only through
// that event loop. So the threads are started once and kept, each taking one body at a time.
#if defined(__EMSCRIPTEN__)

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>
#include <pthread.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <new>
#endif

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

#if defined(__EMSCRIPTEN_PTHREADS__)
namespace {

// Lines written by threads other than the input thread, oldest first, until it writes them.
constexpr size_t QueueBytes = size_t(1) << 16;
char Queue[QueueBytes];
size_t QueueStart, QueueLength;  // a ring: QueueLength bytes from QueueStart on
std::atomic<bool> QueueFilled;   // QueueLength is not 0: a look without the lock
pthread_mutex_t QueueLock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t WriterLock = PTHREAD_MUTEX_INITIALIZER;  // one queued line at a time, whole

void writeNow(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

// On the input thread: writes the queued lines, and carries out what other threads asked of it.
void serveOtherThreads() {
    if (QueueFilled.load()) {
        pthread_mutex_lock(&QueueLock);
        const size_t first = QueueLength < QueueBytes - QueueStart ? QueueLength : QueueBytes - QueueStart;
        writeNow(Queue + QueueStart, first);
        if (first < QueueLength) writeNow(Queue, QueueLength - first);
        QueueStart = QueueLength = 0;
        QueueFilled.store(false);
        pthread_mutex_unlock(&QueueLock);
    }
    emscripten_main_thread_process_queued_calls();
}

// Off the input thread: the line joins the queue, piece by piece as room comes when the input
// thread has fallen that far behind.
void queueLine(const char* text, size_t length) {
    pthread_mutex_lock(&WriterLock);
    while (length > 0) {
        pthread_mutex_lock(&QueueLock);
        const size_t room = QueueBytes - QueueLength;
        const size_t part = length < room ? length : room;
        for (size_t i = 0; i < part; i++) Queue[(QueueStart + QueueLength + i) % QueueBytes] = text[i];
        QueueLength += part;
        if (part) QueueFilled.store(true);
        pthread_mutex_unlock(&QueueLock);
        text += part;
        length -= part;
        if (length > 0) emscripten_thread_sleep(1);
    }
    pthread_mutex_unlock(&WriterLock);
}

bool onInputThread() { return emscripten_is_main_runtime_thread(); }

}  // namespace

void writeOutputLine(const char* text, size_t length) {
    if (!onInputThread()) {
        queueLine(text, length);
        return;
    }
    serveOtherThreads();
    writeNow(text, length);
}
#else
void writeOutputLine(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}
#endif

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

#if defined(__EMSCRIPTEN_PTHREADS__)
void waitForInput() {
    serveOtherThreads();
    ostrelInputWait(1);
}

// Called by a search that holds its bestmove while the input thread reads.
void sleepOneMillisecond() {
    if (onInputThread()) waitForInput();
    else emscripten_thread_sleep(1);
}
#else
void waitForInput() { ostrelInputWait(1); }

// A worker's wait that input may cut short: nothing here waits on another thread.
void sleepOneMillisecond() { ostrelInputWait(1); }
#endif

int inputPending() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    serveOtherThreads();
#endif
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

bool pathIsFolder(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool plainFileSize(const char* path, uint64_t& bytes) {
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    bytes = uint64_t(status.st_size);
    return true;
}

// The web builds link no library that prints.
void runWithoutOutput(void (*body)(void* context), void* context) { body(context); }

#if defined(__EMSCRIPTEN_PTHREADS__)
namespace {

// The stack a search thread runs on, as large as the one the one-thread builds search on
// (emscripten's default for the main thread).
constexpr size_t ThreadStackBytes = size_t(5) << 20;

// A thread kept for ever: it waits for a body, runs it, says so and waits for the next. Its
// state is a futex word.
enum RunnerState : uint32_t { Free, Claimed, Running, Finished };

struct Runner {
    std::atomic<uint32_t> state;
    void (*body)(void*);
    void* context;
    pthread_t id;
    Runner* next;
};
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

Runner* Runners;  // every runner started, newest first; none is ever freed
pthread_mutex_t RunnersLock = PTHREAD_MUTEX_INITIALIZER;

void* runnerMain(void* argument) {
    Runner& runner = *static_cast<Runner*>(argument);
    for (;;) {
        uint32_t state;
        while ((state = runner.state.load()) != Running) emscripten_futex_wait(&runner.state, state, INFINITY);
        runner.body(runner.context);
        runner.state.store(Finished);
        emscripten_futex_wake(&runner.state, INT_MAX);
    }
    return nullptr;
}

// A free runner, claimed; a new one (not yet started) when none is free; null without memory.
Runner* claimRunner(bool& isNew) {
    pthread_mutex_lock(&RunnersLock);
    Runner* runner = Runners;
    for (; runner; runner = runner->next) {
        uint32_t expected = Free;
        if (runner->state.compare_exchange_strong(expected, Claimed)) break;
    }
    isNew = !runner;
    if (!runner) runner = new (std::nothrow) Runner{{Claimed}, nullptr, nullptr, {}, nullptr};
    pthread_mutex_unlock(&RunnersLock);
    return runner;
}

}  // namespace

bool startThread(ThreadHandle& thread, void (*body)(void* context), void* context) {
    thread = {};
    bool isNew = false;
    Runner* runner = claimRunner(isNew);
    if (!runner) return false;
    runner->body = body;
    runner->context = context;
    if (isNew) {
        // Only as many as emscripten's pool holds start (it is built to fail past them rather
        // than wait for a worker the input thread's event loop would have to load).
        runner->state.store(Running);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, ThreadStackBytes);
        const bool started = pthread_create(&runner->id, &attributes, runnerMain, runner) == 0;
        pthread_attr_destroy(&attributes);
        if (!started) {
            delete runner;
            return false;
        }
        pthread_mutex_lock(&RunnersLock);
        runner->next = Runners;
        Runners = runner;
        pthread_mutex_unlock(&RunnersLock);
    } else {
        runner->state.store(Running);
        emscripten_futex_wake(&runner->state, INT_MAX);
    }
    thread.system = runner;
    thread.running = true;
    return true;
}

void joinThread(ThreadHandle& thread) {
    if (!thread.running) return;
    Runner& runner = *static_cast<Runner*>(thread.system);
    // The input thread goes on writing the lines the thread queues (its bestmove among them)
    // and serving its requests while it waits.
    const bool serving = onInputThread();
    while (runner.state.load() == Running) {
        if (serving) serveOtherThreads();
        emscripten_futex_wait(&runner.state, Running, serving ? 1.0 : INFINITY);
    }
    if (serving) serveOtherThreads();
    runner.state.store(Free);
    thread = {};
}
#else
// This build runs in one thread: the search polls the input itself.
bool startThread(ThreadHandle& thread, void (*)(void*), void*) {
    thread = {};
    return false;
}

void joinThread(ThreadHandle& thread) { thread = {}; }
#endif

#endif
