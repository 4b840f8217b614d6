// bench [--network] [--personality NAME] [DEPTH]: searches the fixed bench positions to a fixed
// number of iterations, each with a fresh table and history, and prints one line per position, the
// node total (the signature: the same build and list always give the same number) and the speed,
// as "ostrel bench" does. With --network the search evaluates with the built-in network, as
// "setoption name Use NNUE value true" makes it, and the total is the network's own signature;
// with --personality the evaluation and the search are those of a built-in personality, as
// "setoption name Personality value NAME" makes them (strong: StrongBenchSignature).
#include <cstdio>
#include <cstring>

#include "eval/network.h"
#include "search/bench.h"
#include "search/startup.h"
#include "uci/personality.h"

int main(int argc, char** argv) {
    int depth = BenchDepth;
    bool useNetwork = false;
    bool depthGiven = false;
    bool usage = false;
    int personality = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--network") == 0 && !useNetwork) useNetwork = true;
        else if (std::strcmp(argv[i], "--personality") == 0 && i + 1 < argc && personality < 0
                 && (personality = builtInPersonalityIndex(argv[i + 1])) >= 0)
            i++;
        else if (!depthGiven && readBenchDepth(argv[i], depth)) depthGiven = true;
        else usage = true;
    }
    if (usage) {
        std::fprintf(
            stderr,
            "usage: %s [--network] [--personality builtin|tuned|strong] [DEPTH]  (iterations, 1 to %d, "
            "default %d)\n",
            argv[0], MaxBenchDepth, BenchDepth);
        return 2;
    }
    initTables();
    EvalTables builtIn;
    SearchParams keys;
    builtInPersonality(personality < 0 ? 0 : personality, builtIn, keys);
    SearchRules rules;
    buildSearchRules(rules, keys);
    Network network{};
    if (useNetwork) {
        if (const char* reason = loadBuiltInNetwork(network)) {
            std::fprintf(stderr, "bench: the built-in network is refused: %s\n", reason);
            return 1;
        }
    }
    const uint64_t nodes = writeBench(
        builtIn, useNetwork ? &network : nullptr, depth, [](const char* line) { std::printf("%s\n", line); },
        &rules);
    releaseNetwork(network);
    if (nodes == 0) {
        std::fprintf(stderr, "bench: a bench position was refused\n");
        return 1;
    }
    return 0;
}
