// Every test process starts as the engine does: the process-wide tables filled.
#include <gtest/gtest.h>

#include "search/startup.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override { initTables(); }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
