/*
 * Resets the control block for a new search, so that no stop or quit flag of the last one
 * survives; silent is left as it stands.
 */
#include "search/control.h"

void prepareControl(SearchControl& control, const SearchLimits& limits, TransTable* table, void (*poll)(),
                    Worker* const* workers, int workerCount) {
    control.stop.store(false);
    control.quitRequested.store(false);
    control.quitting.store(false);
    control.running.store(true);
    control.stopRequested.store(false);
    control.ponder.store(limits.ponder);
    control.infinite.store(waitsForStop(limits));
    control.limits = limits;
    control.time = {};
    control.time.hardLimit = 1e300;  // no clock until the driver starts one
    control.table = table;
    control.poll = poll;
    control.heard = poll != nullptr;
    control.workers = workers;
    // Without an array the count falls to 1, so a node sum by worker 0 never indexes the null
    // pointer.
    control.workerCount = workers ? workerCount : 1;
}
