#include "search/bench.h"

#include "board/fen.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/think.h"
#include "search/tt.h"
#include "search/worker.h"

uint64_t runBench(int depth, void (*report)(int index, uint64_t nodes, int score, const char* fen)) {
    TransTable table = allocate(BenchHashMegabytes);
    Worker* worker = createWorker();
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
        worker->clearAtNextSearch = true;
        prepareControl(control, limits, &table, nullptr);
        const int score = think(*worker, control, root);
        total += worker->nodes;
        if (report) report(i, worker->nodes, score, BenchPositions[i]);
    }
    destroyWorker(worker);
    release(table);
    return total == ~uint64_t(0) ? 0 : total;
}
