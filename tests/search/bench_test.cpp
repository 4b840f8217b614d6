// The bench signature: the node total of the fixed bench search is the engine's fingerprint, and
// a change that alters it changes how the engine searches.
#include <gtest/gtest.h>

#include "search/bench.h"

TEST(Bench, NodeTotalIsTheSignature) {
    EXPECT_EQ(runBench(BenchDepth), BenchSignature)
        << "the search changed: if that is meant, set BenchSignature to the new total and say why in "
           "the commit, with a line \"Bench: N\"";
}
