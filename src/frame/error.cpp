#include "frame/error.h"
#include <cstdio>
#include <cstdlib>
void internalError(const char* what, std::source_location where) {
    std::fprintf(stderr, "internal error in %s line %u: %s\n", where.file_name(), unsigned(where.line()), what);
    std::exit(2);
}
void fatalInput(int status) { std::exit(status); }
