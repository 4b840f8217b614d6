// Clock, waiting, standard input, aligned memory and file status for Windows.
#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/input_buffer.h"
#include "platform/platform.h"

namespace {

// What standard input is, found out at its first use. A GUI gives a pipe, which is asked how
// many bytes wait in it; a console is asked whether a finished line waits among its key
// presses; a disk file (or a device that reads like one) never makes a reader wait, so it is
// always pending until its end.
enum InputKind { InputNotKnown, InputPipe, InputConsole, InputFile };

InputKind Kind = InputNotKnown;
HANDLE Input;
DWORD BytesWaiting;  // bytes in the pipe at the last query; set to 0 before every query

// Console events looked at per test; a queue longer than this counts as holding a line.
constexpr DWORD ConsoleEventRoom = 4096;
INPUT_RECORD ConsoleEvents[ConsoleEventRoom];

// A console read asks for at most this many bytes (older systems refuse large console reads).
// A longer line comes in several reads; between them the rest waits inside the console, not
// among its events, so ConsoleLineOpen marks that the next read will not wait.
constexpr DWORD ConsoleReadRoom = 16384;
int ConsoleLineOpen;

void identifyInput() {
    Input = GetStdHandle(STD_INPUT_HANDLE);
    Kind = InputFile;
    if (Input == nullptr || Input == INVALID_HANDLE_VALUE) {
        markInputEnd();  // no standard input at all
        return;
    }
    DWORD mode = 0;
    const DWORD type = GetFileType(Input);
    if (type == FILE_TYPE_PIPE) Kind = InputPipe;
    else if (type == FILE_TYPE_CHAR && GetConsoleMode(Input, &mode)) Kind = InputConsole;
    else if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) markInputEnd();  // unusable
}

// One ReadFile of at most limit bytes into the free end of the buffer. Blocks only when
// nothing is waiting. A pipe reports its end as a failure (the writer closed it); a zero-byte
// success there is only an empty write. A console (Ctrl+Z) and a file report it as zero bytes.
void fillBuffer(DWORD limit) {
    int room = 0;
    char* space = bufferFreeSpace(room);
    if (room <= 0) return;
    const DWORD wanted = DWORD(room) < limit ? DWORD(room) : limit;
    DWORD got = 0;
    if (!ReadFile(Input, space, wanted, &got, nullptr)) {
        markInputEnd();
        return;
    }
    if (Kind == InputConsole) {
        if (got > 0 && space[0] == 0x1A) got = 0;  // a line that starts with Ctrl+Z
        ConsoleLineOpen = got == wanted && space[got - 1] != '\n';
    }
    if (got > 0) bufferAdded(int(got));
    else if (Kind != InputPipe) markInputEnd();
}

// The character a console event gives: that of a key press, else 0.
char characterOf(const INPUT_RECORD& event) {
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    return event.EventType == KEY_EVENT && key.bKeyDown ? key.uChar.AsciiChar : 0;
}

// Whether a console read would return without waiting: in line mode (the usual one) an Enter
// press is among the waiting events, otherwise any key press that gives a character. Events
// before the first such press (key releases, mouse, focus and window events) are taken out, so
// that they do not pile up; the console's own line editing never sees them anyway.
bool consoleLineWaiting() {
    DWORD mode = 0;
    const bool lineMode = !GetConsoleMode(Input, &mode) || (mode & ENABLE_LINE_INPUT) != 0;
    // PeekConsoleInput answers at once, with 0 events when none wait. (Asking for the number of
    // events first would not do: Wine's console on a terminal takes in typed keys only when it
    // is asked for the events themselves.)
    DWORD count = 0;
    if (!PeekConsoleInputA(Input, ConsoleEvents, ConsoleEventRoom, &count)) return false;
    if (count == ConsoleEventRoom) return true;
    DWORD leading = 0;
    while (leading < count && !characterOf(ConsoleEvents[leading])) leading++;
    for (DWORD i = leading; i < count; i++) {
        const char c = characterOf(ConsoleEvents[i]);
        if (c && (!lineMode || c == '\r')) return true;
    }
    if (leading > 0) ReadConsoleInputA(Input, ConsoleEvents, leading, &count);
    return false;
}

}  // namespace

double readClock(int mode) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);  // 100-nanosecond intervals since 1 January 1601
    const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const double seconds = double(ticks) * 1e-7;
    return mode ? double(uint64_t(seconds)) : seconds;
}

namespace {

// timeBeginPeriod and timeEndPeriod live in winmm.dll, which is looked up when the engine starts
// rather than imported, so the program needs no DLL but KERNEL32 and the C runtime to load.
using TimerPeriodCall = unsigned(WINAPI*)(unsigned);
TimerPeriodCall EndTimerPeriod;

}  // namespace

void initPlatform() {
    HMODULE winmm = LoadLibraryA("winmm.dll");
    if (!winmm) return;
    auto begin =
        reinterpret_cast<TimerPeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
    EndTimerPeriod =
        reinterpret_cast<TimerPeriodCall>(reinterpret_cast<void*>(GetProcAddress(winmm, "timeEndPeriod")));
    if (begin && EndTimerPeriod && begin(1) == 0) std::atexit([] { EndTimerPeriod(1); });
}

// A pipe has no handle to wait on that signals data, so the wait is a plain 1 ms sleep (1 ms
// with the timer resolution asked for at start-up).
void waitForInput() { Sleep(1); }

// Standard output is unbuffered and its stream locked for each call: one call, one piece.
void writeOutputLine(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

int inputPending() {
    if (Kind == InputNotKnown) identifyInput();
    if (inputAtEnd() || bufferedLineReady(MaxInputLine)) return 1;
    switch (Kind) {
    case InputPipe:
        BytesWaiting = 0;
        if (!PeekNamedPipe(Input, nullptr, 0, nullptr, &BytesWaiting, nullptr)) {
            // The writer has gone: the end of input. Any other failure answers "nothing waits".
            if (GetLastError() == ERROR_BROKEN_PIPE) markInputEnd();
            return inputAtEnd();
        }
        if (BytesWaiting == 0) return 0;
        // Take in what is there, no more (so the read cannot wait), and answer for whole lines
        // only, so that reading never stops half-way through one.
        fillBuffer(BytesWaiting);
        break;
    case InputConsole:
        if (!ConsoleLineOpen && !consoleLineWaiting()) return 0;
        fillBuffer(ConsoleReadRoom);
        break;
    default: return 1;
    }
    return inputAtEnd() || bufferedLineReady(MaxInputLine);
}

void fillInputBuffer() {
    if (Kind == InputNotKnown) {
        identifyInput();
        if (inputAtEnd()) return;
    }
    fillBuffer(Kind == InputConsole ? ConsoleReadRoom : MAXDWORD);
}

void* allocateAligned(size_t alignment, uint64_t bytes) {
    if (bytes != uint64_t(size_t(bytes))) return nullptr;  // more than the address space holds
    return _aligned_malloc(size_t(bytes), alignment);
}

// Large pages need a privilege most accounts lack; the hint is not taken.
void preferLargePages(void*, uint64_t) {}

void releaseAligned(void* block) { _aligned_free(block); }

bool pathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool pathIsPlainFile(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return false;
    // Names such as CON or a pipe pass the attribute test; only the opened handle tells.
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

bool pathIsFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool plainFileSize(const char* path, uint64_t& bytes) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!pathIsPlainFile(path) || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    bytes = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return true;
}

void runWithoutOutput(void (*body)(void* context), void* context, bool errorsToo) {
    // What the library prints sits in the C library's buffers until a flush: they are flushed
    // while the descriptors still point nowhere.
    const int count = errorsToo ? 2 : 1;
    int saved[2] = {-1, -1};
    std::fflush(stdout);
    std::fflush(stderr);
    const int nowhere = _open("NUL", _O_WRONLY);
    for (int i = 0; i < count && nowhere >= 0; i++) {
        saved[i] = _dup(1 + i);
        if (saved[i] >= 0) _dup2(nowhere, 1 + i);
    }
    if (nowhere >= 0) _close(nowhere);
    body(context);
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < count; i++)
        if (saved[i] >= 0) {
            _dup2(saved[i], 1 + i);
            _close(saved[i]);
        }
}

// Committed pages read as zeros and take memory only once touched; VirtualAlloc's blocks start on
// 64 KB, more than any alignment asked for here.
void* allocateZeroed(size_t alignment, uint64_t bytes) {
    if (alignment > 65536 || bytes != uint64_t(SIZE_T(bytes))) return nullptr;
    return VirtualAlloc(nullptr, SIZE_T(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseZeroed(void* block, uint64_t) {
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void sleepOneMillisecond() { Sleep(1); }

namespace {

// A search of the deepest ply nests a few kilobytes of frames per ply; 8 MB of reserved stack
// leaves room to spare.
constexpr SIZE_T ThreadStackBytes = SIZE_T(8) << 20;

// A thread kept for the process's life: it waits for a body, runs it, says so and waits for the
// next, so that starting a thread for a search costs a wake-up, not the making of a thread.
enum RunnerState { Free, Claimed, Running, Finished };

struct Runner {
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
    RunnerState state;
    void (*body)(void*);
    void* context;
    Runner* next;
};

Runner* Runners;  // every runner started, newest first; none is ever freed
SRWLOCK RunnersLock = SRWLOCK_INIT;

void setState(Runner& runner, RunnerState state) {
    AcquireSRWLockExclusive(&runner.lock);
    runner.state = state;
    ReleaseSRWLockExclusive(&runner.lock);
    WakeAllConditionVariable(&runner.changed);
}

// Waits (holding the runner's lock) until the runner is in state.
void waitForState(Runner& runner, RunnerState state) {
    while (runner.state != state) SleepConditionVariableSRW(&runner.changed, &runner.lock, INFINITE, 0);
}

DWORD WINAPI runnerMain(LPVOID argument) {
    Runner& runner = *static_cast<Runner*>(argument);
    for (;;) {
        AcquireSRWLockExclusive(&runner.lock);
        waitForState(runner, Running);
        ReleaseSRWLockExclusive(&runner.lock);
        runner.body(runner.context);
        setState(runner, Finished);
    }
    return 0;
}

// A free runner, claimed; null when none is free.
Runner* claimFreeRunner() {
    AcquireSRWLockExclusive(&RunnersLock);
    Runner* found = nullptr;
    for (Runner* runner = Runners; runner && !found; runner = runner->next) {
        AcquireSRWLockExclusive(&runner->lock);
        if (runner->state == Free) {
            runner->state = Claimed;
            found = runner;
        }
        ReleaseSRWLockExclusive(&runner->lock);
    }
    ReleaseSRWLockExclusive(&RunnersLock);
    return found;
}

// A new runner that starts at once with body, or null when no thread can be had.
Runner* startRunner(void (*body)(void*), void* context) {
    Runner* runner =
        new (std::nothrow) Runner{SRWLOCK_INIT, CONDITION_VARIABLE_INIT, Running, body, context, nullptr};
    if (!runner) return nullptr;
    HANDLE handle =
        CreateThread(nullptr, ThreadStackBytes, runnerMain, runner, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!handle) {
        delete runner;
        return nullptr;
    }
    CloseHandle(handle);
    AcquireSRWLockExclusive(&RunnersLock);
    runner->next = Runners;
    Runners = runner;
    ReleaseSRWLockExclusive(&RunnersLock);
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
    AcquireSRWLockExclusive(&runner.lock);
    waitForState(runner, Finished);
    runner.state = Free;
    ReleaseSRWLockExclusive(&runner.lock);
    thread = {};
}

#endif
