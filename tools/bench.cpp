// bench [DEPTH]: searches the fixed bench positions to a fixed number of iterations, each with a
// fresh table and history, and prints one line per position, the node total (the signature: the
// same build and list always give the same number) and the speed, as "ostrel bench" does.
#include <cstdio>

#include "search/bench.h"
#include "search/startup.h"

int main(int argc, char** argv) {
    int depth = BenchDepth;
    if (argc > 2 || (argc == 2 && !readBenchDepth(argv[1], depth))) {
        std::fprintf(stderr, "usage: %s [DEPTH]  (iterations, 1 to %d, default %d)\n", argv[0], MaxBenchDepth,
                     BenchDepth);
        return 2;
    }
    initTables();
    EvalTables builtIn;
    defaultEvalTables(builtIn);
    if (writeBench(builtIn, nullptr, depth, [](const char* line) { std::printf("%s\n", line); }) == 0) {
        std::fprintf(stderr, "bench: a bench position was refused\n");
        return 1;
    }
    return 0;
}
