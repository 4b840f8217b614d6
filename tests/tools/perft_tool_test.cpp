// The perft tool, run as a program: the divide lines, the total and the speed line; the FEN given
// as one argument or as several; bad input ends with a message and a status, never with a count
// of some other position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

const std::string Tool = toolPath("perft");

}  // namespace

TEST(PerftTool, DivideThenTotalAndSpeed) {
    const struct Case {
        std::string args;
        size_t moves;
        std::string total;
    } cases[] = {
        {"3 startpos", 20, "Nodes searched: 8902"},
        {"2 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -'", 48, "Nodes searched: 2039"},
        {"2 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48, "Nodes searched: 2039"},
        {"4 8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 15, "Nodes searched: 13931"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = runProgram(Tool, c.args);
        EXPECT_EQ(run.status, 0) << run.out;
        const std::vector<std::string> lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), c.moves + 3) << run.out;
        unsigned long long sum = 0;
        for (size_t i = 0; i < c.moves; i++) {
            const size_t colon = lines[i].find(": ");
            ASSERT_TRUE(colon == 4 || colon == 5) << lines[i];
            sum += std::stoull(lines[i].substr(colon + 2));
        }
        EXPECT_EQ(lines[c.moves], "");
        EXPECT_EQ(lines[c.moves + 1], c.total);
        EXPECT_EQ("Nodes searched: " + std::to_string(sum), c.total);
        EXPECT_EQ(lines.back().rfind("Nodes/second: ", 0), 0u) << lines.back();
    }
}

TEST(PerftTool, BadInputEndsWithAMessage) {
    const std::string longFen = "4k3/8/8/8/8/8/8/4K3 w - - " + std::string(1024, '0');
    const struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "usage: "},
        {"0 startpos", 2, "perft: depth must be a number from 1 to 20"},
        {"x startpos", 2, "perft: depth must be a number from 1 to 20"},
        {"3 8/8/8/8/8/8/8/8 w - -", 1, "not one king per side"},
        {"3 0/8/8/8/8/8/8/K6k w - -", 1, "placement is not eight ranks of eight squares"},
        // A FEN too long for the tool is refused, not cut (it once counted the start position).
        {"3 '" + longFen + "'", 1, "perft: the FEN is longer than 1023 characters"},
        {"3 4k3/8/8/8/8/8/8/4K3 w - - " + std::string(1020, '1'), 1,
         "perft: the FEN is longer than 1023 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.substr(0, 40));
        const ToolRun run = runProgram(Tool, c.args);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Nodes searched"), std::string::npos) << run.out;
    }
    // The longest FEN that fits is read.
    const std::string fits = "4k3/8/8/8/8/8/8/4K3 w - - 0 1" + std::string(1023 - 29, ' ');
    const ToolRun run = runProgram(Tool, "1 '" + fits + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Nodes searched: 5"), std::string::npos) << run.out;
}
