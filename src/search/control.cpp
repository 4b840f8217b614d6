/*
 * Resets a control block so that it can serve one search after another, as runBench uses it.
 * Whatever is not assigned here keeps its value: silent, which runBench sets once, survives each
 * call, and root stays as it was.
 */
#include "search/control.h"

void prepareControl(SearchControl& control, const SearchLimits& limits, TransTable* table,
                    const EvalTables* eval, InputPoll input, Worker* const* workers, int workerCount,
                    const Network* network, const SearchRules* rules) {
    control.stop.store(false);
    control.quitRequested.store(false);
    control.quitting.store(false);
    control.running.store(true);
    control.stopRequested.store(false);
    control.ponder.store(limits.ponder);
    control.infinite.store(waitsForStop(limits));
    control.limits = limits;
    control.tablebaseRoot.ranked = false;
    control.tablebaseRoot.keptCount = 0;
    control.tablebaseRoot.hits = 0;
    control.tablebaseRoot.searchMen = limits.tablebases.men;
    control.time = {};
    control.time.hardLimit = 1e300;  // no clock until the driver starts one
    control.table = table;
    control.eval = eval;
    control.network = network;
    control.rules = rules;
    control.poll = input.poll;
    control.pollContext = input.context;
    control.heard = input.poll != nullptr;
    control.workers = workers;
    // Without a worker array the count passed in is ignored, so null with 4 still gives 1.
    control.workerCount = workers ? workerCount : 1;
}
