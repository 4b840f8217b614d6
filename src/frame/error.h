// How the engine ends: on a broken invariant, and on "quit" or the end of input. No input ends it.
#pragma once
#include <csetjmp>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
using SourcePlace = std::source_location;
#else
// clang 14 with libstdc++ 12 has no std::source_location; the compiler builtins behind it serve.
struct SourcePlace {
    const char* file;
    unsigned lineNumber;
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE()) {
        return {file, line};
    }
    constexpr const char* file_name() const { return file; }
    constexpr unsigned line() const { return lineNumber; }
};
#endif

// A broken invariant (a programming error, never bad input): reports the source module and line
// on standard error (and in the log) and ends the process with status 2.
[[noreturn]] void internalError(const char* what, SourcePlace where = SourcePlace::current());

// Ends the process with this status: "quit" and the end of input come here. In input-only mode it
// ends the input being carried out instead, by a longjmp to InputOnlyJump; only plain frames
// (nothing with a destructor) lie between the command loop and the callers, so the jump skips
// nothing that had to run.
[[noreturn]] void endProcess(int status);

// Input-only mode: null in the engine. A driver that feeds the command loop many inputs in one
// process (the fuzz targets) points it at its jump buffer; after the jump it resets the game and
// search flags itself. The status is not passed on.
extern std::jmp_buf* InputOnlyJump;
