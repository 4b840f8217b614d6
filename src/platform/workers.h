// Worker processes: copies of the running program that each take a share of a long computation
// and talk to the program over two pipes. A copy starts with the program's memory as it stood
// (its tables, its data) but shares nothing writable with it afterwards, so code that keeps
// process-wide caches can run in every copy at once. Where the system cannot copy a running
// program (Windows), no worker starts and the caller does the work itself.
#pragma once

#include <cstddef>
#include <cstdint>

// The program's side of one worker.
struct WorkerProcess {
    int64_t id;      // the system's process number; 0 when no worker runs
    int toWorker;    // end of the pipe the worker reads
    int fromWorker;  // end of the pipe the worker writes
};

// The worker's side: what it reads its requests from and writes its answers to.
struct WorkerPipes {
    int in;
    int out;
};

// Starts a copy of this process in which body(pipes, context) runs; the copy ends with body's
// result as its exit status, without running the program's exit handlers. The program's own
// output is flushed first, so that nothing it buffered comes out twice. The copy holds no end of
// any other worker's pipes, so each worker sees the end of its input when the program closes it.
// False (and worker.id 0) when no copy could be started, or the system has no such copies.
bool startWorker(WorkerProcess& worker, int (*body)(const WorkerPipes& pipes, void* context), void* context);

// Writes or reads exactly size bytes on a pipe end; false when the other end has gone (or the
// pipe failed) before all of them went through.
bool writeBytes(int end, const void* data, size_t size);
bool readBytes(int end, void* data, size_t size);

// Closes the program's ends of the worker's pipes and waits for it to end. Returns its exit
// status, or -1 when it ended otherwise (a signal) or no worker ran; worker.id becomes 0.
int stopWorker(WorkerProcess& worker);
