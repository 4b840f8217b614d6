// Every test process starts with the tables the engine fills at start-up.
#include <gtest/gtest.h>

#include "board/zobrist.h"
#include "eval/params.h"
#include "movegen/attacks.h"
#include "search/state.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override {
        initReductionTable();
        initAttacks();
        initKeys();
        initEvalTables();
    }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
