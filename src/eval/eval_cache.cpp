/*
 * Empties the cache through the keys alone; old scores stay.
 */
#include "eval/eval_cache.h"

void clearEvalCache(EvalCache& cache) {
    for (EvalCacheEntry& entry : cache.entries) entry.key = 0;
}
