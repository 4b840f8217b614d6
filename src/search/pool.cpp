#include "search/pool.h"

#include "search/think.h"

bool createPool(SearchPool& pool, int hashMegabytes) {
    pool.main = createWorker();
    if (hashMegabytes > 0) pool.table = allocate(hashMegabytes);
    return pool.main != nullptr;
}

bool resizeTable(SearchPool& pool, int megabytes) {
    release(pool.table);
    if (megabytes < 1) return true;
    pool.table = allocate(megabytes);
    if (!tablePresent(pool.table)) return false;
    clear(pool.table);
    return true;
}

void clearPool(SearchPool& pool) {
    if (tablePresent(pool.table)) clear(pool.table);
    clearWorkerMemory(*pool.main);
}

void runSearch(SearchPool& pool, Position& root, const SearchLimits& limits, void (*poll)()) {
    prepareControl(pool.control, limits, &pool.table, poll);
    think(*pool.main, pool.control, root);
}
