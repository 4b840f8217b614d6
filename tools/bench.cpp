// bench [DEPTH]: searches the fixed bench positions to a fixed number of iterations, each with a
// fresh table and history, and prints one line per position, the node total (the signature: the
// same build and list always give the same number) and the speed.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/fen.h"
#include "board/zobrist.h"
#include "eval/params.h"
#include "frame/output.h"
#include "movegen/attacks.h"
#include "platform/platform.h"
#include "search/bench_positions.h"
#include "search/state.h"
#include "search/think.h"
#include "search/tt.h"

namespace {
constexpr int DefaultDepth = 11;
constexpr int BenchHashMb = 16;
}  // namespace

int main(int argc, char** argv) {
    int depth = DefaultDepth;
    if (argc > 1) {
        char* end = nullptr;
        const long d = std::strtol(argv[1], &end, 10);
        if (*end || d < 1 || d > 60) {
            std::fprintf(stderr, "usage: %s [DEPTH]  (iterations, 1 to 60, default %d)\n", argv[0], DefaultDepth);
            return 2;
        }
        depth = int(d);
    }
    initReductionTable();
    initAttacks();
    initKeys();
    initEvalTables();
    TT = allocate(BenchHashMb);
    MuteReplies = 1;
    PollInput = 0;

    uint64_t total = 0;
    const double start = readClock(0);
    static Position root;
    for (int i = 0; i < BenchPositionCount; i++) {
        root = Position{};
        if (readFen(root, BenchPositions[i]) != 0) {
            std::fprintf(stderr, "bench: refused position %d\n", i + 1);
            return 1;
        }
        ClearAtNextSearch = 1;
        const int score = think(root, NoTimeLimit, depth, NoTimeLimit);
        total += NodeCount;
        std::printf("%2d  %12" PRIu64 "  %6d  %s\n", i + 1, NodeCount, score, BenchPositions[i]);
    }
    const double elapsed = readClock(0) - start;
    std::printf("\nNodes searched: %" PRIu64 "\n", total);
    std::printf("Nodes/second: %" PRIu64 "\n", elapsed > 0 ? uint64_t(double(total) / elapsed) : uint64_t(0));
    return 0;
}
