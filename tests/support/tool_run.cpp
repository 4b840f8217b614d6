/*
 * Runs tools through the shell and gathers their output and files for tests to check. Since the
 * shell splits args, an argument holding blanks needs its own quotes.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

std::string toolPath(const std::string& name) { return std::string(OSTREL_TOOLS_DIR) + "/" + name; }

ToolRun runProgram(const std::string& path, const std::string& args) {
    ToolRun run = {"", -1};
    FILE* pipe = popen((path + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads to the end of output before pclose, so a program that prints much is not cut off.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b"; the final newline adds no empty line.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readFile(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}
