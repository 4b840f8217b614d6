// What the fuzz targets share: the engine's start-up, a quiet and bounded environment, the
// input-only mode, and the checks that every position the engine keeps must pass.
//
// Every target runs many inputs in one process, so:
// - "quit" and the two fatal input errors end one input, not the fuzzer: the targets call the
//   code under test through runInputOnly, which catches the longjmp of endProcess;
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

#include "board/position.h"
#include "board/zobrist.h"
#include "eval/params.h"
#include "frame/error.h"
#include "frame/log.h"
#include "movegen/attacks.h"
#include "movegen/check.h"
#include "movegen/makemove.h"
#include "platform/platform.h"
#include "search/state.h"
#include "search/think.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/uci.h"

constexpr int FuzzHashMegabytes = 1;

inline std::jmp_buf FuzzJump;
inline int FuzzInputWriter = -1;  // the writing end of the pipe that is the engine's standard input

// A fault the fuzzer must report: prints why and aborts (libFuzzer keeps the input).
[[noreturn]] inline void fuzzFault(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void fuzzCheck(bool condition, const char* what) {
    if (!condition) fuzzFault(what);
}

// The engine's start-up (tables, keys, evaluation, a small transposition table) and the quiet,
// bounded environment described above. Call once, from LLVMFuzzerInitialize.
inline void startEngineForFuzzing() {
    initReductionTable();
    initAttacks();
    initKeys();
    initEvalTables();
    Hash = FuzzHashMegabytes;
    TT = allocate(Hash);
    LogFile = std::fopen("/dev/null", "a+");

    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[0], 0) < 0) fuzzFault("cannot replace standard input");
    close(ends[0]);
    FuzzInputWriter = ends[1];  // stays open: the input never reaches its end

    InputOnlyJump = &FuzzJump;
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
    while (inputPending() && readInputLine(sink, int(sizeof sink))) {
    }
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

// Runs work(); returns false when it ended its input through endProcess ("quit", a fatal input
// error). The work runs in a frame of its own, below the setjmp.
template <typename Work>
inline bool runInputOnly(Work work) {
    if (setjmp(FuzzJump) != 0) return false;
    work();
    return true;
}

// A position the engine keeps must be whole: one king a side, disjoint boards, occupancy the
// union of the kinds, keys equal to their from-scratch values, the check flag right, and the
// side not to move never in check.
inline void checkPosition(const Position& pos, const char* where) {
    char what[160];
    auto fail = [&](const char* why) {
        std::snprintf(what, sizeof what, "%s: %s", where, why);
        fuzzFault(what);
    };
    Bitboard seen = 0;
    for (int colour = 0; colour < 2; colour++) {
        Bitboard all = 0;
        for (int kind = Pawn; kind <= King; kind++) {
            if (pos.pieces[colour][kind] & seen) fail("two pieces on one square");
            seen |= pos.pieces[colour][kind];
            all |= pos.pieces[colour][kind];
        }
        if (all != pos.pieces[colour][0]) fail("occupancy is not the union of the pieces");
        if (popcount(pos.pieces[colour][King]) != 1) fail("not one king");
        if (pos.pieces[colour][Pawn] & 0xFF000000000000FFULL) fail("pawn on a back rank");
    }
    if (pos.key != computeKey(pos)) fail("key differs from its from-scratch value");
    if (pos.pawnkey != computePawnKey(pos)) fail("pawn key differs from its from-scratch value");
    const int us = pos.ctm & 1;
    if ((pos.incheck != 0) != (inCheck(pos, us) != 0)) fail("check flag is wrong");
    if (inCheck(pos, us ^ 1)) fail("the side not to move is in check");
    if (pos.ep && (popcount(pos.ep) != 1 || !(pos.ep & (us == White ? 0x0000FF0000000000ULL
                                                                      : 0x0000000000FF0000ULL))))
        fail("en-passant square off its rank");
}

// psq and phase kept by make-move equal their from-scratch values.
inline void checkPsqPhase(const Position& pos, const char* where) {
    Position fresh = pos;
    computePsqPhase(fresh);
    if (fresh.psq != pos.psq || fresh.phase != pos.phase) {
        char what[160];
        std::snprintf(what, sizeof what, "%s: psq or phase differs from its from-scratch value", where);
        fuzzFault(what);
    }
}

// A search of one or two iterations (depth 3 or 5 half-plies) on pos, as "go depth" runs it.
inline void searchBriefly(Position& pos, int iterations) {
    StopFlag = 0;
    PonderFlag = 0;
    Searching = 1;
    think(pos, NoTimeLimit, iterations, NoTimeLimit);
    Searching = 0;
}
