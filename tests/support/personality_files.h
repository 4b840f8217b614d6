// A scratch directory for personality files and an engine of the test's own to load them into:
// the fixture of every test that writes and loads such files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "eval/params.h"
#include "support/tables.h"
#include "uci/personality.h"

class PersonalityFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ostrel_personality_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // Loads the file at path into the engine's parameters and returns what the loader printed.
    std::string load(const std::string& path) {
        ::testing::internal::CaptureStdout();
        loadPersonality(*engine, path.c_str());
        return ::testing::internal::GetCapturedStdout();
    }

    // The parameters the engine evaluates with.
    const ScorePair* params() { return engine->eval.params; }

    std::string dir;
    TestEngine engine;
};
