// Clock, waiting, standard input, aligned memory, file status and output for POSIX systems (Linux, macOS,
// the BSDs).
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/input_buffer.h"
#include "platform/platform.h"

// One read(2) into the free end of the buffer. Blocks only when nothing is waiting.
void fillInputBuffer() {
    int room = 0;
    char* space = bufferFreeSpace(room);
    if (room <= 0) return;
    const ssize_t got = read(0, space, size_t(room));
    if (got > 0) {
        bufferAdded(int(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        markInputEnd();  // end of input, or an input that cannot be read: no more lines come
    }
}

double readClock(int mode) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    return mode ? double(uint64_t(seconds)) : seconds;
}

void initPlatform() {}

void waitForInput() {
    // poll returns as soon as the descriptor is readable (or the writer has gone), else after 1 ms.
    pollfd input = {0, POLLIN, 0};
    if (poll(&input, 1, 1) < 0 || (input.revents & POLLNVAL)) {
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void sleepOneMillisecond() {
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

// Standard output is unbuffered and its stream locked for each call: one call, one piece.
void writeOutputLine(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

int inputPending() {
    if (inputAtEnd() || bufferedLineReady(MaxInputLine)) return 1;
    // A zero timeout makes poll a pure test; it answers for pipes, files and terminals alike.
    pollfd input = {0, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return 0;
    if (input.revents & POLLNVAL) {
        markInputEnd();  // standard input is not open at all
        return 1;
    }
    // Something is there (data, or the writer has gone): take it in without waiting for more,
    // and answer for whole lines only, so that reading never stops half-way through one.
    fillInputBuffer();
    return inputAtEnd() || bufferedLineReady(MaxInputLine);
}

void* allocateAligned(size_t alignment, uint64_t bytes) {
#if defined(__GLIBC__)
    // glibc raises its threshold for mapping a block on its own to the size of the last mapped
    // block freed, so after one resize the next table comes from the heap, and the heap keeps
    // its pages when the table is freed: the engine would stay at its largest table, even with
    // the table turned off. A fixed threshold keeps every table a mapping of its own.
    static const bool FixedThreshold = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
    (void)FixedThreshold;
#endif
    // A block of several megabytes (the hash table) is read at random, one address translation
    // per probe: on 2 MB pages far fewer of those miss. Such a block starts on one, and the
    // system is asked to back it with them.
    if (bytes >= 2 * LargePageSize && alignment < LargePageAlignment) alignment = LargePageAlignment;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const uint64_t rounded = (bytes + alignment - 1) & ~uint64_t(alignment - 1);
    if (rounded < bytes || rounded != uint64_t(size_t(rounded))) return nullptr;
    void* block = std::aligned_alloc(alignment, size_t(rounded));
    if (block) preferLargePages(block, rounded);
    return block;
}

void preferLargePages(void* block, uint64_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t Page = LargePageSize;
    const uintptr_t start = (uintptr_t(block) + Page - 1) & ~(Page - 1);
    const uintptr_t end = (uintptr_t(block) + uintptr_t(bytes)) & ~(Page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

void releaseAligned(void* block) { std::free(block); }

void* allocateZeroed(size_t alignment, uint64_t bytes) {
    // An anonymous mapping comes zeroed and is backed page by page as it is touched. The mapping
    // is made larger by the alignment, and the parts before and after the aligned block given back.
    if (alignment < 64) alignment = 64;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uint64_t length = (bytes + page - 1) / page * page;
    const uint64_t mapped = length + alignment;
    if (length < bytes || mapped != uint64_t(size_t(mapped))) return nullptr;
    void* start = mmap(nullptr, size_t(mapped), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    const uintptr_t base = uintptr_t(start);
    const uintptr_t block = (base + alignment - 1) & ~uintptr_t(alignment - 1);
    if (block > base) munmap(start, block - base);
    const uintptr_t end = base + uintptr_t(mapped), blockEnd = block + uintptr_t(length);
    if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
    preferLargePages(reinterpret_cast<void*>(block), length);
    return reinterpret_cast<void*>(block);
}

void releaseZeroed(void* block, uint64_t bytes) {
    if (!block) return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    munmap(block, size_t((bytes + page - 1) / page * page));
}

bool pathExists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

namespace {

// A search of the deepest ply nests a few kilobytes of frames per ply; 8 MB leaves room to spare
// where a system would give a new thread less.
constexpr size_t ThreadStackBytes = size_t(8) << 20;

// A thread kept for the process's life: it waits for a body, runs it, says so and waits for the
// next, so that starting a thread for a search costs a wake-up, not the making of a thread (a
// search of 256 threads once spent a good part of its time starting them).
enum RunnerState { Free, Claimed, Running, Finished };

struct Runner {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    RunnerState state;
    void (*body)(void*);
    void* context;
    Runner* next;
};

Runner* Runners;  // every runner started, newest first; none is ever freed
pthread_mutex_t RunnersLock = PTHREAD_MUTEX_INITIALIZER;

void setState(Runner& runner, RunnerState state) {
    pthread_mutex_lock(&runner.lock);
    runner.state = state;
    pthread_cond_broadcast(&runner.changed);
    pthread_mutex_unlock(&runner.lock);
}

void* runnerMain(void* argument) {
    Runner& runner = *static_cast<Runner*>(argument);
    for (;;) {
        pthread_mutex_lock(&runner.lock);
        while (runner.state != Running) pthread_cond_wait(&runner.changed, &runner.lock);
        pthread_mutex_unlock(&runner.lock);
        runner.body(runner.context);
        setState(runner, Finished);
    }
    return nullptr;
}

// A free runner, claimed; null when none is free.
Runner* claimFreeRunner() {
    pthread_mutex_lock(&RunnersLock);
    Runner* found = nullptr;
    for (Runner* runner = Runners; runner && !found; runner = runner->next) {
        pthread_mutex_lock(&runner->lock);
        if (runner->state == Free) {
            runner->state = Claimed;
            found = runner;
        }
        pthread_mutex_unlock(&runner->lock);
    }
    pthread_mutex_unlock(&RunnersLock);
    return found;
}

// A new runner that starts at once with body, or null when no thread can be had.
Runner* startRunner(void (*body)(void*), void* context) {
    Runner* runner = new (std::nothrow)
        Runner{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, Running, body, context, nullptr};
    if (!runner) return nullptr;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete runner;
        return nullptr;
    }
    pthread_attr_setstacksize(&attributes, ThreadStackBytes);
    pthread_t id;
    const bool started = pthread_create(&id, &attributes, runnerMain, runner) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        delete runner;
        return nullptr;
    }
    pthread_detach(id);
    pthread_mutex_lock(&RunnersLock);
    runner->next = Runners;
    Runners = runner;
    pthread_mutex_unlock(&RunnersLock);
    return runner;
}

}  // namespace

bool startThread(ThreadHandle& thread, void (*body)(void* context), void* context) {
    thread = {};
    Runner* runner = claimFreeRunner();
    if (runner) {
        runner->body = body;
        runner->context = context;
        setState(*runner, Running);
    } else {
        runner = startRunner(body, context);
        if (!runner) return false;
    }
    thread.system = runner;
    thread.running = true;
    return true;
}

void joinThread(ThreadHandle& thread) {
    if (!thread.running) return;
    Runner& runner = *static_cast<Runner*>(thread.system);
    pthread_mutex_lock(&runner.lock);
    while (runner.state != Finished) pthread_cond_wait(&runner.changed, &runner.lock);
    runner.state = Free;
    pthread_mutex_unlock(&runner.lock);
    thread = {};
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

void runWithoutOutput(void (*body)(void* context), void* context, bool errorsToo) {
    // What the library prints sits in the C library's buffers until a flush: they are flushed
    // while the descriptors still point nowhere.
    const int count = errorsToo ? 2 : 1;
    int saved[2] = {-1, -1};
    std::fflush(stdout);
    std::fflush(stderr);
    const int nowhere = open("/dev/null", O_WRONLY);
    for (int i = 0; i < count && nowhere >= 0; i++) {
        saved[i] = dup(1 + i);
        if (saved[i] >= 0) dup2(nowhere, 1 + i);
    }
    if (nowhere >= 0) close(nowhere);
    body(context);
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < count; i++)
        if (saved[i] >= 0) {
            dup2(saved[i], 1 + i);
            close(saved[i]);
        }
}

#endif
