// The only two ways the engine prints. Each format carries its own "\n".
#pragma once

// A reply to the GUI on standard output (printf-style), flushed at once.
void sendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A diagnostic on standard error (printf-style): the banner, command-line errors, unknown words.
void sendError(const char* format, ...) __attribute__((format(printf, 1, 2)));
