// The evaluation's tables that the tests evaluate with, and a fresh engine for the tests that drive
// the command loop in the test process.
#pragma once

#include "eval/params.h"
#include "uci/engine.h"

// The built-in parameters and their tables, built once.
const EvalTables& builtInTables();

// An engine as the program makes it at start-up, freed with the test: every option at its
// default, no position set, the built-in evaluation, searches in the thread that reads input.
class TestEngine {
public:
    TestEngine();
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;
    Engine& operator*() { return *engine_; }
    Engine* operator->() { return engine_; }

private:
    Engine* engine_;
};
