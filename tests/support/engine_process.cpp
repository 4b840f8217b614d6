/*
 * Runs a child process for tests and talks to it over three pipes, with time limits on sending,
 * reading and waiting. One constructor starts a program, the other forks and runs a function; both
 * leave the parent with non-blocking pipe ends. Sending, reading lines and waiting for the exit
 * all go through pump, which moves the child's output into two buffers, so the child is not left
 * stuck on a full pipe. The destructor kills and reaps a child that is still running.
 */
#include "support/engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative timeout as waiting for ever. Less than a full
// millisecond counts as 0.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Follows the shell's convention: exit code 3 gives 3, death by SIGKILL, signal 9, gives 128 + 9 =
// 137.
int decodeStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

namespace {

// The three pipes of a child: standard input, output and error, each [read end, write end].
bool openPipes(int in[2], int out[2], int err[2]) {
    // Close-on-exec keeps the parent's pipe ends out of spawned programs. A child holding the
    // write end of its own input would never see that input end.
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    return true;
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& args, const std::string& binary) {
    // A child that has ended must make a write fail, not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    int in[2], out[2], err[2];
    if (!openPipes(in, out, err)) return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not inherit close-on-exec, so descriptors 0, 1 and 2 survive
    // while the originals close.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> words;
    words.push_back(binary);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete before this loop and
    // outlive the spawn.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int failed = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here too: while the parent held a write end, reading the
    // output would never reach its end.
    close(in[0]), close(out[1]), close(err[1]);
    input_ = in[1], output_ = out[0], error_ = err[0];
    if (failed) {
        closeFd(input_), closeFd(output_), closeFd(error_);
        return;
    }
    pid_ = child;
    // pump reads until EAGAIN and would hang on a blocking pipe. The flag is set on the parent's
    // ends only, so the child's own streams stay blocking.
    fcntl(input_, F_SETFL, O_NONBLOCK);
    fcntl(output_, F_SETFL, O_NONBLOCK);
    fcntl(error_, F_SETFL, O_NONBLOCK);
}

EngineProcess::EngineProcess(int (*body)()) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (!openPipes(in, out, err)) return;
    // What this process has not yet written would be written twice, once by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0), dup2(out[1], 1), dup2(err[1], 2);
        // No exec follows the fork, so close-on-exec does not help and the originals are closed by
        // hand.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // _exit skips exit handlers and does not flush stdio, so body must flush what it prints.
        _exit(body());
    }
    close(in[0]), close(out[1]), close(err[1]);
    input_ = in[1], output_ = out[0], error_ = err[0];
    if (child < 0) {
        closeFd(input_), closeFd(output_), closeFd(error_);
        return;
    }
    pid_ = child;
    fcntl(input_, F_SETFL, O_NONBLOCK);
    fcntl(output_, F_SETFL, O_NONBLOCK);
    fcntl(error_, F_SETFL, O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int raw = 0;
        // Waiting after the kill reaps the child, so no zombie remains; a wait interrupted by a
        // signal is repeated.
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {}
    }
    closeFd(input_), closeFd(output_), closeFd(error_);
}

void EngineProcess::closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool EngineProcess::sendRaw(const std::string& bytes) {
    // The input is non-blocking: while its pipe is full the child's output is taken in, so a
    // child that writes a lot while reading a lot cannot block both sides.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    size_t done = 0;
    while (input_ >= 0 && done < bytes.size()) {
        // write may accept only part of the data, so done advances by what was taken and the rest
        // is tried again.
        const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (msLeft(deadline) == 0) return false;
            // With both output streams closed pump returns at once, and the short sleep prevents a
            // busy loop.
            if (pump(5) < 0) usleep(1000);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return input_ >= 0;
}

// Returns -1 when both streams are closed, 0 when nothing came in time or poll failed, and 1 when
// a stream had data or ended.
int EngineProcess::pump(int timeoutMs) {
    pollfd fds[2];
    int* owners[2];
    std::string* buffers[2];
    int count = 0;
    if (output_ >= 0)
        fds[count] = {output_, POLLIN, 0}, owners[count] = &output_, buffers[count++] = &outBuffer_;
    if (error_ >= 0) fds[count] = {error_, POLLIN, 0}, owners[count] = &error_, buffers[count++] = &errBuffer_;
    if (count == 0) return -1;
    if (poll(fds, nfds_t(count), timeoutMs) <= 0) return 0;
    for (int i = 0; i < count; i++) {
        // A hang-up is reported although only POLLIN was requested, so a closed stream also gets
        // to the read below.
        if (!fds[i].revents) continue;
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(*owners[i], chunk, sizeof chunk);
            if (n > 0) {
                buffers[i]->append(chunk, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno != EAGAIN) closeFd(*owners[i]);  // end of that stream
            break;
        }
    }
    return 1;
}

// The buffer is searched before the clock is checked, so complete lines already received are
// delivered even with a timeout of 0. A last piece without a newline stays in the buffer.
bool EngineProcess::readLine(std::string& line, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = outBuffer_.find('\n');
        if (end != std::string::npos) {
            line = outBuffer_.substr(0, end);
            outBuffer_.erase(0, end + 1);
            return true;
        }
        if (output_ < 0) return false;
        const int left = msLeft(deadline);
        if (left == 0) return false;
        pump(left);
    }
}

bool EngineProcess::waitForLine(const std::string& prefix, std::string* line, int timeoutMs,
                                std::vector<std::string>* skipped) {
    // One deadline covers all the lines read, so a chatty child cannot extend the wait by
    // printing.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    while (readLine(text, msLeft(deadline))) {
        if (text.compare(0, prefix.size(), prefix) == 0) {
            if (line) *line = text;
            return true;
        }
        if (skipped) skipped->push_back(text);
    }
    return false;
}

const std::string& EngineProcess::errorText() {
    pump(0);
    return errBuffer_;
}

void EngineProcess::closeInput() { closeFd(input_); }

bool EngineProcess::waitExit(int& status, int timeoutMs) {
    if (pid_ <= 0) {
        status = exitStatus_;
        return exitStatus_ >= 0;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            // Cleared once reaped, since the system may reuse the number and the destructor would
            // kill a stranger.
            pid_ = 0;
            exitStatus_ = decodeStatus(raw);
            // The child is gone: whatever it wrote is in the pipes; take all of it.
            while (pump(100) > 0) {}
            status = exitStatus_;
            return true;
        }
        const int left = msLeft(deadline);
        if (left == 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {}
            pid_ = 0;
            exitStatus_ = decodeStatus(raw);
            status = exitStatus_;
            return false;
        }
        // Slices of at most 10 ms keep the pipes draining and let the loop notice the exit soon.
        if (pump(left < 10 ? left : 10) < 0) usleep(1000);  // output closed: plain wait
    }
}
