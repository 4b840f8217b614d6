// bench [--network] [DEPTH]: searches the fixed bench positions to a fixed number of iterations,
// each with a fresh table and history, and prints one line per position, the node total (the
// signature: the same build and list always give the same number) and the speed, as "ostrel
// bench" does. With --network the search evaluates with the built-in network, as "setoption name
// Use NNUE value true" makes it, and the total is the network's own signature.
#include <cstdio>
#include <cstring>

#include "eval/network.h"
#include "search/bench.h"
#include "search/startup.h"

int main(int argc, char** argv) {
    int depth = BenchDepth;
    bool useNetwork = false;
    bool depthGiven = false;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--network") == 0 && !useNetwork) useNetwork = true;
        else if (!depthGiven && readBenchDepth(argv[i], depth)) depthGiven = true;
        else usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s [--network] [DEPTH]  (iterations, 1 to %d, default %d)\n", argv[0],
                     MaxBenchDepth, BenchDepth);
        return 2;
    }
    initTables();
    EvalTables builtIn;
    defaultEvalTables(builtIn);
    Network network{};
    if (useNetwork) {
        if (const char* reason = loadBuiltInNetwork(network)) {
            std::fprintf(stderr, "bench: the built-in network is refused: %s\n", reason);
            return 1;
        }
    }
    const uint64_t nodes = writeBench(builtIn, useNetwork ? &network : nullptr, depth,
                                      [](const char* line) { std::printf("%s\n", line); });
    releaseNetwork(network);
    if (nodes == 0) {
        std::fprintf(stderr, "bench: a bench position was refused\n");
        return 1;
    }
    return 0;
}
