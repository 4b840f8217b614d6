/*
 * Supplies the tests' evaluation tables and engines; both paths call initTables first, and the
 * shared tables are built once and never freed.
 */
#include "support/tables.h"

#include <cstdlib>

#include "search/startup.h"

const EvalTables& builtInTables() {
    static const EvalTables* const tables = [] {
        initTables();
        EvalTables* t = new EvalTables();
        defaultEvalTables(*t);
        return t;
    }();
    return *tables;
}

TestEngine::TestEngine() {
    initTables();
    engine_ = createEngine();
    if (!engine_) std::abort();
}

TestEngine::~TestEngine() { destroyEngine(engine_); }
