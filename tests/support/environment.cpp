// Every test process starts as the engine does: the start-up tables filled, the search reset.
#include <gtest/gtest.h>

#include "search/startup.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override { initEngine(); }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
