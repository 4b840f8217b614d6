#include "search/control.h"

void prepareControl(SearchControl& control, const SearchLimits& limits, TransTable* table, void (*poll)()) {
    control.stop.store(false);
    control.stopRequested.store(false);
    control.ponder.store(limits.ponder);
    control.infinite.store(waitsForStop(limits));
    control.limits = limits;
    control.time = {};
    control.time.hardLimit = 1e300;  // no clock until the driver starts one
    control.table = table;
    control.poll = poll;
}
