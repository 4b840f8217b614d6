// The engine: start-up, then the idle loop that hands the command loop the lines as they come;
// or, as "ostrel bench [DEPTH]", the bench and the end.
#include <cstdio>
#include <cstring>

#include "frame/cmdline.h"
#include "frame/log.h"
#include "frame/output.h"
#include "frame/version.h"
#include "platform/platform.h"
#include "search/bench.h"
#include "search/pool.h"
#include "search/startup.h"
#include "uci/options.h"
#include "uci/uci.h"

int main(int argc, char** argv) {
    initPlatform();
    initEngine();
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    LogFileName[0] = 0;
    const char* program = argc > 0 && argv[0] ? argv[0] : "ostrel";
    // "ostrel bench [DEPTH]": the bench as testing frameworks run it, then the end.
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        int depth = BenchDepth;
        if (argc > 3 || (argc == 3 && !readBenchDepth(argv[2], depth))) {
            sendError("Error.  bench takes a depth from 1 to %d (default %d).\n\n", MaxBenchDepth, BenchDepth);
            printUsage(program, sendError);
            return -1;
        }
        if (writeBench(depth, [](const char* line) { sendLine("%s\n", line); }) == 0) {
            sendError("Ostrel: not enough memory for the bench\n");
            return 1;
        }
        return 0;
    }
    const int parsed = parseCommandLine(argc, argv, EngineOptions);
    if (parsed == CommandLineHelp) {
        printUsage(program, sendLine);
        return 0;
    }
    if (parsed) {
        sendError("\n");
        printUsage(program, sendError);
        return -1;
    }
    if (LogFileName[0]) {
        // A log that cannot be opened leaves the engine without one.
        LogFile = std::fopen(LogFileName, "a+");
        if (LogFile) std::setvbuf(LogFile, nullptr, _IONBF, 0);
    }

    sendError("Ostrel version %s\n", VersionText);
    // The table (uncleared: the first search empties it; in the browser it is taken at the first
    // search) and the search's worker. The search hears "stop", "ponderhit", "isready" and "quit"
    // through the command loop.
    if (!createPool(Engine, HashAtFirstSearch ? 0 : Hash)) {
        sendError("Ostrel: not enough memory for the search\n");
        return 1;
    }

    // The process ends inside the command loop: on "quit" or at the end of input.
    // Lines that are already here are handled one after another ("position" and "go" come
    // together); the loop waits only when nothing is left.
    for (;;) {
        uciPoll();
        if (!inputPending()) waitForInput();
    }
}
