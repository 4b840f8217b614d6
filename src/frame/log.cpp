/*
 * Formats messages straight into LogFile, so no buffer limits their length.
 */
#include "frame/log.h"

#include <cstdarg>

FILE* LogFile;

int writeLog(const char* format, ...) {
    if (!LogFile) return 0;
    va_list args;
    va_start(args, format);
    std::vfprintf(LogFile, format, args);
    va_end(args);
    return std::fflush(LogFile);
}
