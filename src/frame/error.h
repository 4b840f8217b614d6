// Placeholder: the frame owner replaces this file (keep these declarations).
#pragma once
#include <source_location>
// A broken invariant: reports the source file and line on standard error and ends the process.
[[noreturn]] void internalError(const char* what, std::source_location where = std::source_location::current());
// One of the two fatal input errors: the caller has printed its message; ends with this status.
[[noreturn]] void fatalInput(int status);
