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
#include "search/startup.h"
#include "uci/engine.h"
#include "uci/uci.h"

namespace {

// "ostrel bench [DEPTH]": the bench as testing frameworks run it, under the built-in evaluation.
int runBenchCommand(int argc, char** argv, const char* program) {
    int depth = BenchDepth;
    if (argc > 3 || (argc == 3 && !readBenchDepth(argv[2], depth))) {
        sendError("Error.  bench takes a depth from 1 to %d (default %d).\n\n", MaxBenchDepth, BenchDepth);
        printUsage(program, sendError);
        return -1;
    }
    EvalTables builtIn;
    defaultEvalTables(builtIn);
    if (writeBench(builtIn, nullptr, depth, [](const char* line) { sendLine("%s\n", line); }) == 0) {
        sendError("Ostrel: not enough memory for the bench\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    initPlatform();
    initTables();
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const char* program = argc > 0 && argv[0] ? argv[0] : "ostrel";
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return runBenchCommand(argc, argv, program);

    CommandLine flags = {};
    CommandOption options[EngineOptionCount];
    engineOptions(flags, options);
    const int parsed = parseCommandLine(argc, argv, options);
    if (parsed == CommandLineHelp) {
        printUsage(program, sendLine);
        return 0;
    }
    if (parsed) {
        sendError("\n");
        printUsage(program, sendError);
        return -1;
    }
    if (flags.logFileName[0]) {
        // A log that cannot be opened leaves the engine without one.
        LogFile = std::fopen(flags.logFileName, "a+");
        if (LogFile) std::setvbuf(LogFile, nullptr, _IONBF, 0);
    }

    sendError("Ostrel version %s\n", VersionText);
    Engine* engine = createEngine();
    if (!engine) {
        sendError("Ostrel: not enough memory for the search\n");
        return 1;
    }
    engine->clockMode = flags.clockMode;
    engine->quiet = flags.quiet != 0;

    // The process ends inside the command loop: on "quit" or at the end of input. Lines that are
    // already here are handled one after another ("position" and "go" come together); the loop
    // waits only when nothing is left.
    for (;;) {
        uciPoll(*engine);
        if (!inputPending()) waitForInput();
    }
}
