// The engine: start-up, then the idle loop that hands the command loop one line at a time.
#include <cstdio>

#include "frame/cmdline.h"
#include "frame/log.h"
#include "frame/output.h"
#include "frame/version.h"
#include "platform/platform.h"
#include "search/startup.h"
#include "search/state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/uci.h"

int main(int argc, char** argv) {
    initPlatform();
    initEngine();
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    LogFileName[0] = 0;
    if (parseCommandLine(argc, argv, EngineOptions)) {
        printUsage(argc > 0 && argv[0] ? argv[0] : "ostrel");
        return -1;
    }
    if (LogFileName[0]) {
        // A log that cannot be opened leaves the engine without one.
        LogFile = std::fopen(LogFileName, "a+");
        if (LogFile) std::setvbuf(LogFile, nullptr, _IONBF, 0);
    }

    sendError("Ostrel version %s\n", VersionText);
    if (Hash != 0 && !HashAtFirstSearch) TT = allocate(Hash);

    // The search hears "stop", "ponderhit", "isready" and "quit" through the command loop.
    InputHook = uciPoll;

    // The process ends inside the command loop: on "quit" or at the end of input.
    // Lines that are already here are handled one after another ("position" and "go" come
    // together); the loop waits only when nothing is left.
    for (;;) {
        uciPoll();
        if (!inputPending()) waitForInput();
    }
}
