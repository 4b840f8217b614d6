/*
 * Makes, resets and frees the record each search thread works in, and readies it for a search. Its
 * memory section carries caches and history from one search to the next; its search section is
 * wiped whole by startWorker, then filled from the control block.
 */
#include "search/worker.h"

#include <cstring>
#include <new>

#include "platform/platform.h"
#include "search/control.h"
#include "search/tablebase.h"
#include "search/tunables.h"

namespace {

// The cast to the base limits the wipe to the search section: history, caches and the atomic
// counters keep their values.
void clearSearchSection(Worker& w) { std::memset(static_cast<WorkerSearch*>(&w), 0, sizeof(WorkerSearch)); }

}  // namespace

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

void clearWorkerHistory(Worker& worker) {
    clearHistory(worker.history);
    worker.signedHistoryStale = true;
}

void resetWorker(Worker& worker) {
    clearWorkerHistory(worker);
    worker.pollCounter = 0;
    worker.random = 0;
    worker.clearAtNextSearch = true;
    clearSearchSection(worker);
    // Must follow the wipe, which zeroes the mask along with its section.
    worker.pollMask = PollIntervalNodes - 1;
}

void clearWorkerMemory(Worker& worker) {
    // After a wipe eval is null until startWorker sets it, and the caches are then left alone.
    if (worker.eval) clearEvalCaches(worker.caches, *worker.eval);
    clearWorkerHistory(worker);
}

void prepareWorker(Worker& w, const EvalTables& eval) {
    clearEvalCaches(w.caches, eval);
    clearWorkerHistory(w);
    clearSearchSection(w);
    w.pollMask = PollIntervalNodes - 1;
    w.clearAtNextSearch = false;
}

void startWorker(Worker& w, SearchControl& control, int index) {
    clearSearchSection(w);
    w.control = &control;
    w.index = index;
    w.eval = control.eval;
    w.net = control.network;
    w.rules = control.rules ? *control.rules : BuiltInSearch;
    // The stale flag lies outside the wiped section, so a clear that earlier searches skipped is
    // still owed here.
    if (w.rules.signedHistory && w.signedHistoryStale) {
        clearSignedHistory(w.signedHistory);
        w.signedHistoryStale = false;
    }
    w.table = *control.table;
    w.pollMask = pollMask(control.limits);
    const TablebaseUse& tables = control.limits.tablebases;
    w.tbMen = control.tablebaseRoot.searchMen;
    w.tbDepth = tables.probeDepth;
    w.tbRule50 = tables.rule50;
    w.tbScoreFloor = tables.men ? TablebaseScoreFloor : NoTablebaseScoreFloor;
    w.publishedNodes.store(0);
    w.publishedTbHits.store(0);
    refreshEvalCaches(w.caches, *w.eval);
}
