// How the engine ends on a broken invariant. No input ends it so.
#pragma once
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
