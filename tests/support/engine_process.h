// Runs a program (normally the engine, or the engine's code in a fork of the test) as a child
// with pipes on its standard input, output and error, for protocol tests: write lines, read reply
// lines with a timeout, collect standard error, close the input and wait for the exit status.
// The child is killed when the object goes.
#pragma once

#include <string>
#include <vector>

class EngineProcess {
public:
    // Starts binary with args (argv[0] is binary itself). started() tells whether it worked.
    explicit EngineProcess(const std::vector<std::string>& args = {},
                           const std::string& binary = OSTREL_BINARY);
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Runs body in a child of this process (a fork, so the test program's own copy of the
    // engine's code: for a form of the engine no binary has), with the same pipes; the child ends
    // with body's result.
    explicit EngineProcess(int (*body)());

    bool started() const { return pid_ > 0; }

    // Writes text followed by "\n" (sendLine) or exactly as given (sendRaw). False when the child
    // no longer reads its input.
    bool sendLine(const std::string& text) { return sendRaw(text + "\n"); }
    bool sendRaw(const std::string& bytes);

    // Next line of standard output, without its "\n". False when none came within timeoutMs or the
    // output ended first.
    bool readLine(std::string& line, int timeoutMs = 5000);

    // Reads lines until one starts with prefix (that one goes to *line when given). False on
    // timeout or end of output; every line read on the way is appended to *skipped when given.
    bool waitForLine(const std::string& prefix, std::string* line = nullptr, int timeoutMs = 10000,
                     std::vector<std::string>* skipped = nullptr);

    // Everything the child has written to standard error so far (what is waiting is taken in
    // first, without waiting for more).
    const std::string& errorText();

    // Closes the child's standard input, so that it sees the end of its input.
    void closeInput();

    // Waits for the child to end and gives its status: the exit code (0..255), or 128 + signal
    // number when a signal ended it. On timeout the child is killed and the result is false.
    // Output still in the pipes is collected meanwhile (errorText() then holds all of it).
    bool waitExit(int& status, int timeoutMs = 5000);

    // Pid of the child (for tests that inspect it), 0 when not running.
    int pid() const { return pid_; }

private:
    // Polls the output pipes for at most timeoutMs and appends what arrived: 1 when something
    // happened, 0 on timeout, -1 when both pipes are closed.
    int pump(int timeoutMs);
    void closeFd(int& fd);

    int pid_ = 0;
    int exitStatus_ = -1;
    int input_ = -1, output_ = -1, error_ = -1;
    std::string outBuffer_, errBuffer_;
};
