// The engine: start-up, then the idle loop that hands the command loop one line at a time.
#include <cstdio>

#include "frame/cmdline.h"
#include "frame/log.h"
#include "frame/output.h"
#include "frame/version.h"
#include "platform/platform.h"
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
