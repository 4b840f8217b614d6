// bench [DEPTH]: searches the fixed bench positions to a fixed number of iterations, each with a
// fresh table and history, and prints one line per position, the node total (the signature: the
// same build and list always give the same number) and the speed.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "search/bench.h"
#include "search/startup.h"

int main(int argc, char** argv) {
    int depth = BenchDepth;
    if (argc > 1) {
        char* end = nullptr;
        const long d = std::strtol(argv[1], &end, 10);
        if (*end || d < 1 || d > 60) {
            std::fprintf(stderr, "usage: %s [DEPTH]  (iterations, 1 to 60, default %d)\n", argv[0], BenchDepth);
            return 2;
        }
        depth = int(d);
    }
    initEngine();

    const double start = readClock(0);
    const uint64_t total = runBench(depth, [](int index, uint64_t nodes, int score, const char* fen) {
        std::printf("%2d  %12" PRIu64 "  %6d  %s\n", index + 1, nodes, score, fen);
    });
    if (total == 0) {
        std::fprintf(stderr, "bench: a bench position was refused\n");
        return 1;
    }
    const double elapsed = readClock(0) - start;
    std::printf("\nNodes searched: %" PRIu64 "\n", total);
    std::printf("Nodes/second: %" PRIu64 "\n", elapsed > 0 ? uint64_t(double(total) / elapsed) : uint64_t(0));
    return 0;
}
