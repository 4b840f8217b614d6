#include "frame/output.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Formats the whole reply first and writes it in one piece: standard output is unbuffered, and
// some runtimes would otherwise write it a few characters at a time.
void writeWhole(std::FILE* stream, const char* format, va_list args) {
    char text[4096];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    if (length >= 0 && length < int(sizeof text)) std::fwrite(text, 1, size_t(length), stream);
    else if (length >= 0) std::vfprintf(stream, format, again);  // longer than any reply: as it comes
    va_end(again);
}

}  // namespace

void sendLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeWhole(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void sendError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeWhole(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}
