// What the fuzz targets share: the engine's start-up, a quiet and bounded environment, the
// input-only mode, and the checks that every position the engine keeps must pass.
//
// Every target runs many inputs in one process, so:
// - "quit" ends one input, not the fuzzer: the targets call the code under test through
//   runInputOnly, which catches the longjmp of endEngine (the engine's inputOnlyJump);
// - standard input is a pipe that never ends and holds only what a target writes to it (the
//   lines a waiting search is to hear), so a search that polls otherwise hears nothing;
// - replies and diagnostics still go through printf formatting: run the targets with
//   -close_fd_mask=3 to keep the terminal quiet (libFuzzer keeps its own reports);
// - the log goes to /dev/null, so every writeLog format is exercised too.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/invariants.h"
#include "board/position.h"
#include "frame/log.h"
#include "movegen/makemove.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/startup.h"
#include "search/timeman.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/uci.h"

constexpr int FuzzHashMegabytes = 1;

inline std::jmp_buf FuzzJump;
inline int FuzzInputWriter = -1;  // the writing end of the pipe that is the engine's standard input
inline Engine* FuzzEngine;        // the engine every input of the target is carried out by

// A fault the fuzzer must report: prints why and aborts (libFuzzer keeps the input).
[[noreturn]] inline void fuzzFault(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void fuzzCheck(bool condition, const char* what) {
    if (!condition) fuzzFault(what);
}

// The engine's start-up (tables, keys, an engine whose search has a small transposition table)
// and the quiet, bounded environment described above. Call once, from LLVMFuzzerInitialize.
inline Engine& startEngineForFuzzing() {
    initTables();
    FuzzEngine = createEngine();
    if (!FuzzEngine) fuzzFault("no memory for the engine");
    Engine& e = *FuzzEngine;
    e.options.hash = FuzzHashMegabytes;
    if (!resizeTable(e.pool, FuzzHashMegabytes)) fuzzFault("no memory for the search");
    e.searchBesideInput = false;  // the search polls the input, in this thread
    LogFile = std::fopen("/dev/null", "a+");

    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[0], 0) < 0) fuzzFault("cannot replace standard input");
    close(ends[0]);
    FuzzInputWriter = ends[1];  // stays open: the input never reaches its end

    e.inputOnlyJump = &FuzzJump;
    return e;
}

// Puts text on the engine's standard input, where the polls of a search find it. Keep it well
// below a pipe's room (64 KB on Linux) unless the engine reads as much first.
inline void writeFuzzInput(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = write(FuzzInputWriter, text, length);
        if (written <= 0) fuzzFault("cannot write to the engine's input");
        text += written;
        length -= size_t(written);
    }
}

// Reads and drops every whole line still waiting on the engine's standard input.
inline void drainFuzzInput() {
    static char sink[MaxInputLine + 1];
    while (inputPending() && readInputLine(sink, int(sizeof sink))) {}
}

inline char ScratchDirectory[64];

// Removes the scratch directory and what it holds (files, empty folders, FIFOs).
inline void removeScratchDirectory() {
    if (DIR* dir = opendir(ScratchDirectory)) {
        while (const dirent* entry = readdir(dir)) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
            char path[sizeof ScratchDirectory + 256];
            std::snprintf(path, sizeof path, "%s/%s", ScratchDirectory, entry->d_name);
            if (rmdir(path) != 0) unlink(path);
        }
        closedir(dir);
    }
    rmdir(ScratchDirectory);
}

// A directory of the target's own under /tmp, removed with its contents when the process ends.
inline const char* makeScratchDirectory(const char* name) {
    std::snprintf(ScratchDirectory, sizeof ScratchDirectory, "/tmp/ostrel-fuzz-%s-XXXXXX", name);
    if (!mkdtemp(ScratchDirectory)) fuzzFault("cannot make a scratch directory");
    std::atexit(removeScratchDirectory);
    return ScratchDirectory;
}

// Runs work(); returns false when it ended its input through endEngine ("quit"). The work runs
// in a frame of its own, below the setjmp.
template <typename Work>
inline bool runInputOnly(Work work) {
    if (setjmp(FuzzJump) != 0) return false;
    work();
    return true;
}

// A position the engine keeps must be whole (board/invariants.h): consistent boards, keys and
// phase, one king a side, the check flag right, the side not to move never in check.
inline void checkPosition(const Position& pos, const char* where) {
    if (const char* why = positionFault(pos)) {
        char what[160];
        std::snprintf(what, sizeof what, "%s: %s", where, why);
        fuzzFault(what);
    }
}

// A search of one or two iterations (depth 3 or 5 half-plies) on pos, as "go depth" runs it.
inline void searchBriefly(Position& pos, int iterations) {
    runSearch(FuzzEngine->pool, pos, depthLimits(iterations), FuzzEngine->eval, {uciPollInput, FuzzEngine});
}
