#include "eval/eval_cache.h"

alignas(64) EvalCacheEntry EvalCache[EvalCacheSize];

void clearEvalCache() {
    for (EvalCacheEntry& entry : EvalCache) entry.key = 0;
}
