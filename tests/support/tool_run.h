// The tools built beside the engine, run as programs by the tool tests: a tool's path, one run
// with its output and exit status, and the fixture of a test that needs the tool and a scratch
// directory for personality files.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/personality_files.h"

// OSTREL_TOOLS_DIR/name.
std::string toolPath(const std::string& name);

struct ToolRun {
    std::string out;  // standard output and standard error
    int status;       // the exit status, -1 when the program did not end normally
};

// Runs the program at path with args (a shell word list) and collects everything it prints.
ToolRun runProgram(const std::string& path, const std::string& args);

std::vector<std::string> linesOf(const std::string& text);

// The whole file, empty when it cannot be read.
std::string readFile(const std::string& path);

// PersonalityFiles for a test of one tool, which must be built.
class ToolTest : public PersonalityFiles {
protected:
    explicit ToolTest(const std::string& name) : tool(toolPath(name)) {}
    void SetUp() override {
        ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool << " is not built";
        PersonalityFiles::SetUp();
    }
    const std::string tool;
};
