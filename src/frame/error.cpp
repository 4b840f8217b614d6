#include "frame/error.h"

#include <cstdlib>
#include <cstring>

#include "frame/log.h"
#include "frame/output.h"

namespace {

// The module's path below src/ ("movegen/picker.cpp"), or the whole name when it has no src/.
const char* moduleName(const char* file) {
    const char* best = file;
    // The last "src/" wins: "/src/x/src/frame/log.cpp" gives "frame/log.cpp".
    for (const char* p = std::strstr(file, "src/"); p; p = std::strstr(p + 1, "src/")) best = p + 4;
    return best;
}

}  // namespace

void internalError(const char* what, SourcePlace where) {
    const char* module = moduleName(where.file_name());
    const unsigned line = unsigned(where.line());
    sendError("Internal error in module %s, line %u: %s\n", module, line, what);
    writeLog("Internal error in module %s, line %u: %s\n", module, line, what);
    std::exit(2);
}
