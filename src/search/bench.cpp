/*
 * Searches a fixed list of positions one after another and adds up the nodes, with a text report
 * built on top. runBench keeps one table, one worker and one control block for the whole run and
 * hands each result to a callback; writeBench gives it a callback that formats the result and
 * forwards the line to its own writer.
 */
#include "search/bench.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/fen.h"
#include "platform/platform.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/think.h"
#include "search/tt.h"
#include "search/worker.h"

uint64_t runBench(const EvalTables& eval, const Network* network, int depth,
                  void (*report)(void* context, int index, uint64_t nodes, int score, const char* fen),
                  void* context, const SearchRules* rules) {
    TransTable table = allocate(BenchHashMegabytes);
    Worker* worker = createWorker();
    // All ones marks failure: it skips the loop, still reaches the clean-up and is turned into 0
    // on return.
    uint64_t total = tablePresent(table) && worker ? 0 : ~uint64_t(0);
    SearchControl control{};
    control.silent = true;
    const SearchLimits limits = depthLimits(depth);
    for (int i = 0; i < BenchPositionCount && total != ~uint64_t(0); i++) {
        Position root;
        if (readFen(root, BenchPositions[i]) != 0) {
            total = ~uint64_t(0);
            break;
        }
        // Needed before every think: worker and table are reused, and entries left by one position
        // could change the node count of the next.
        worker->clearAtNextSearch = true;
        prepareControl(control, limits, &table, &eval, {}, nullptr, 1, network, rules);
        const int score = think(*worker, control, root);
        total += worker->nodes;
        if (report) report(context, i, worker->nodes, score, BenchPositions[i]);
    }
    destroyWorker(worker);
    release(table);
    return total == ~uint64_t(0) ? 0 : total;
}

uint64_t writeBench(const EvalTables& eval, const Network* network, int depth,
                    void (*writeLine)(const char* line), const SearchRules* rules) {
    const double start = readClock(0);
    const uint64_t total = runBench(
        eval, network, depth,
        [](void* context, int index, uint64_t nodes, int score, const char* fen) {
            char line[160];
            // context is the address of writeBench's writeLine parameter, which outlives the
            // runBench call.
            std::snprintf(line, sizeof line, "%2d  %12" PRIu64 "  %6d  %s", index + 1, nodes, score, fen);
            (*static_cast<void (**)(const char*)>(context))(line);
        },
        &writeLine, rules);
    if (total == 0) return 0;
    const double elapsed = readClock(0) - start;
    char line[64];
    writeLine("");
    std::snprintf(line, sizeof line, "Nodes searched: %" PRIu64, total);
    writeLine(line);
    std::snprintf(line, sizeof line, "Nodes/second: %" PRIu64,
                  elapsed > 0 ? uint64_t(double(total) / elapsed) : uint64_t(0));
    writeLine(line);
    return total;
}

bool readBenchDepth(const char* text, int& depth) {
    char* end = nullptr;
    const long d = std::strtol(text, &end, 10);
    // Text without digits leaves end at text, and "12x" leaves it at the x; a number too large for
    // long comes back as an extreme value and fails the range test.
    if (end == text || *end || d < 1 || d > MaxBenchDepth) return false;
    depth = int(d);
    return true;
}
