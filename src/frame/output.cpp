#include "frame/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

void writeError(const char* text, size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

// Formats the whole line first and hands it on in one piece: standard output is unbuffered, and
// some runtimes would otherwise write it a few characters at a time.
void writeWhole(void (*write)(const char* text, size_t length), const char* format, va_list args) {
    char text[4096];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    if (length >= 0 && length < int(sizeof text)) {
        write(text, size_t(length));
    } else if (length >= 0) {
        // Only a reply that quotes a long input line is this long, never one of the search's.
        char* whole = static_cast<char*>(std::malloc(size_t(length) + 1));
        if (whole && std::vsnprintf(whole, size_t(length) + 1, format, again) == length)
            write(whole, size_t(length));
        std::free(whole);
    }
    va_end(again);
}

}  // namespace

void sendLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeWhole(writeOutputLine, format, args);
    va_end(args);
}

void sendError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeWhole(writeError, format, args);
    va_end(args);
}
