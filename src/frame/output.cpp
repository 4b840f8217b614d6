#include "frame/output.h"

#include <cstdarg>
#include <cstdio>

int MuteReplies;

void sendLine(const char* format, ...) {
    if (MuteReplies) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void sendError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
