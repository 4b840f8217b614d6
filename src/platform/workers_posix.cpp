// Worker processes for POSIX systems: fork(2) copies the program, pipe(2) connects it.
#if !defined(_WIN32)

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/workers.h"

namespace {

// The program's ends of every worker's pipes still open, which a new copy closes at once.
std::vector<int> OpenEnds;

// Must run before the end is closed: the system hands closed descriptor numbers out again, so a
// stale entry could make a later copy close its own new pipe.
void forgetEnd(int end) {
    for (size_t i = 0; i < OpenEnds.size(); i++)
        if (OpenEnds[i] == end) {
            OpenEnds.erase(OpenEnds.begin() + long(i));
            return;
        }
}

}  // namespace

bool startWorker(WorkerProcess& worker, int (*body)(const WorkerPipes& pipes, void* context), void* context) {
    worker = {0, -1, -1};
    // A worker that has died must show as a failed write, not end the program.
    signal(SIGPIPE, SIG_IGN);
    // Element 0 of each pair is the reading end, element 1 the writing end.
    int requests[2], answers[2];
    if (pipe(requests) != 0) return false;
    if (pipe(answers) != 0) {
        close(requests[0]);
        close(requests[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t id = fork();
    if (id < 0) {
        for (int end : {requests[0], requests[1], answers[0], answers[1]}) close(end);
        return false;
    }
    if (id == 0) {
        for (int end : OpenEnds) close(end);
        // If the copy kept this writing end of its own request pipe, its reads would never report
        // the end of input.
        close(requests[1]);
        close(answers[0]);
        const int status = body(WorkerPipes{requests[0], answers[1]}, context);
        // _exit does not flush stdio, so whatever body printed has to go out here.
        std::fflush(nullptr);
        _exit(status);
    }
    // With the worker's ends closed here, its death shows as end of input on answers and as a
    // failed write on requests.
    close(requests[0]);
    close(answers[1]);
    worker = {int64_t(id), requests[1], answers[0]};
    OpenEnds.push_back(worker.toWorker);
    OpenEnds.push_back(worker.fromWorker);
    return true;
}

bool writeBytes(int end, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // A pipe may take only part of the data: of 100 bytes, 60 may go now and the remaining 40
        // on the next pass.
        const ssize_t n = write(end, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool readBytes(int end, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(end, p, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that no writer is left, so a block cut short counts as a failure, though data
        // may already hold its first bytes.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int stopWorker(WorkerProcess& worker) {
    if (worker.id == 0) return -1;
    // Closing comes before waiting, since a worker that reads until its input ends would otherwise
    // never exit and waitpid would block for good.
    for (int end : {worker.toWorker, worker.fromWorker}) {
        forgetEnd(end);
        close(end);
    }
    int status = 0;
    pid_t done;
    do done = waitpid(pid_t(worker.id), &status, 0);
    while (done < 0 && errno == EINTR);
    worker = {0, -1, -1};
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
