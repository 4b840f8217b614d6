#include "search/worker.h"

#include <cstring>
#include <new>

#include "platform/platform.h"
#include "search/control.h"
#include "search/tunables.h"

Worker* createWorker() {
    // The block reads as zeros, and a Worker of zeros is a worker with nothing remembered (every
    // cache entry and count empty): its pages are taken only as its searches touch them.
    static_assert(alignof(Worker) <= LargePageAlignment);
    void* block = allocateZeroed(LargePageAlignment, sizeof(Worker));
    if (!block) return nullptr;
    Worker* worker = std::launder(static_cast<Worker*>(block));
    worker->clearAtNextSearch = true;
    worker->pollMask = PollIntervalNodes - 1;
    return worker;
}

void destroyWorker(Worker* worker) {
    if (!worker) return;
    worker->~Worker();
    releaseZeroed(worker, sizeof(Worker));
}

void resetWorker(Worker& worker) {
    clearHistory(worker.history);
    worker.pollCounter = 0;
    worker.random = 0;
    worker.clearAtNextSearch = true;
    worker.pollMask = PollIntervalNodes - 1;
}

void clearWorkerMemory(Worker& worker) {
    clearEvalCaches(worker.caches);
    clearHistory(worker.history);
}

void startWorker(Worker& w, SearchControl& control, int index) {
    w.control = &control;
    w.index = index;
    w.table = *control.table;
    const SearchLimits& limits = control.limits;
    w.pollMask = pollMask(limits);
    w.nodes = 0;
    w.publishedNodes.store(0);
    w.quietKillers = {};
    w.evasionKillers = {};
    w.rootCount = 0;
    w.bestMoveChanges = 0;
    w.easyMove = 0;
    w.completedLines = 0;
    w.completedIteration = 0;
    std::memset(w.reportedPv, 0, sizeof w.reportedPv);
    refreshEvalCaches(w.caches);
}
