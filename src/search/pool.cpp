/*
 * Grows and shrinks a set of search workers, manages the table they share, and launches searches
 * on them. Both launch paths fill the pool's control block first and then hand it to worker 0,
 * either in the calling thread or in the pool's main thread. Since that block is reused, a
 * background search must be joined before the next one is prepared.
 */
#include "search/pool.h"

#include <type_traits>

#include "search/think.h"

bool createPool(SearchPool& pool, int hashMegabytes) {
    pool.workers[0] = createWorker();
    // A failed creation leaves the count at 0, so destroyPool never reaches the null entry.
    pool.threadCount = pool.workers[0] ? 1 : 0;
    if (hashMegabytes > 0) pool.table = allocate(hashMegabytes);
    return pool.workers[0] != nullptr;
}

void destroyPool(SearchPool& pool) {
    release(pool.table);
    for (int i = 0; i < pool.threadCount; i++) destroyWorker(pool.workers[i]);
    pool.threadCount = 0;
}

bool resizeTable(SearchPool& pool, int megabytes) {
    // The old table goes before the new one is requested, so memory never has to hold both.
    release(pool.table);
    if (megabytes < 1) return true;
    pool.table = allocate(megabytes);
    if (!tablePresent(pool.table)) return false;
    clear(pool.table);
    return true;
}

namespace {

struct Preparing {
    Worker* worker;
    const EvalTables* eval;
};

void prepareInThread(void* context) {
    const Preparing& p = *static_cast<Preparing*>(context);
    prepareWorker(*p.worker, *p.eval);
}

}  // namespace

bool setThreadCount(SearchPool& pool, int count, const EvalTables& eval) {
    if (count < 1) count = 1;
    if (count > MaxThreads) count = MaxThreads;
    if (!HasThreads) count = 1;
    for (int i = pool.threadCount; i < count; i++) {
        pool.workers[i] = createWorker();
        if (!pool.workers[i]) {
            // Going from 2 workers to 5, a failure at index 4 destroys 2 and 3; threadCount is
            // still 2, so the pool is unchanged.
            for (int j = pool.threadCount; j < i; j++) destroyWorker(pool.workers[j]);
            return false;
        }
    }
    // The new workers' pages, taken side by side (a worker that gets no thread is readied here).
    static_assert(std::is_trivially_copyable_v<Preparing>);
    Preparing preparing[MaxThreads];
    for (int i = pool.threadCount; i < count; i++) {
        preparing[i] = {pool.workers[i], &eval};
        if (!startThread(pool.workers[i]->thread, prepareInThread, &preparing[i]))
            prepareWorker(*pool.workers[i], eval);
    }
    // The threads read from preparing, a local array, so they must finish before this function
    // returns.
    for (int i = pool.threadCount; i < count; i++) joinThread(pool.workers[i]->thread);
    // Runs only when shrinking: from 5 to 2 it destroys workers 2 to 4, and the loops above do
    // nothing.
    for (int i = count; i < pool.threadCount; i++) destroyWorker(pool.workers[i]);
    pool.threadCount = count;
    return true;
}

void clearPool(SearchPool& pool) {
    if (tablePresent(pool.table)) clear(pool.table);
    for (int i = 0; i < pool.threadCount; i++) clearWorkerMemory(*pool.workers[i]);
}

void runSearch(SearchPool& pool, Position& root, const SearchLimits& limits, const EvalTables& eval,
               InputPoll input, int threads, const Network* network, const SearchRules* rules) {
    prepareControl(pool.control, limits, &pool.table, &eval, input, pool.workers,
                   threads < pool.threadCount ? threads : pool.threadCount, network, rules);
    think(*pool.workers[0], pool.control, root);
}

namespace {

void searchThread(void* context) {
    SearchPool& pool = *static_cast<SearchPool*>(context);
    think(*pool.workers[0], pool.control, *pool.root);
}

}  // namespace

bool startSearch(SearchPool& pool, Position& root, const SearchLimits& limits, const EvalTables& eval,
                 int threads, const Network* network, const SearchRules* rules) {
    waitForSearch(pool);
    prepareControl(pool.control, limits, &pool.table, &eval, {}, pool.workers,
                   threads < pool.threadCount ? threads : pool.threadCount, network, rules);
    pool.control.heard = true;
    // Set before the thread starts, because searchThread reads it. Only the address is kept, so
    // the caller's position must outlive the search.
    pool.root = &root;
    if (startThread(pool.mainThread, searchThread, &pool)) return true;
    think(*pool.workers[0], pool.control, root);
    return false;
}

void waitForSearch(SearchPool& pool) { joinThread(pool.mainThread); }
