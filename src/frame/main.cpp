// Start-up in its fixed order, then the idle loop that hands the command loop one line at a time.
#include <cstdio>

#include "board/zobrist.h"
#include "eval/params.h"
#include "frame/cmdline.h"
#include "frame/log.h"
#include "frame/output.h"
#include "frame/version.h"
#include "movegen/attacks.h"
#include "platform/platform.h"
#include "search/state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/uci.h"

int main(int argc, char** argv) {
    initReductionTable();
    initAttacks();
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

    initKeys();
    initEvalTables();
    sendError("Ostrel version %s\n", VersionText);
    if (Hash != 0) TT = allocate(Hash);

    // The process ends inside the command loop: "quit", the end of input, a fatal input error.
    for (;;) {
        uciPoll();
        sleepOneMs();
    }
}
