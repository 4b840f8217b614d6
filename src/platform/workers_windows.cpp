// Worker processes for Windows, which cannot copy a running program: none ever starts, and the
// caller does all the work in its own process.
#if defined(_WIN32)

#include "platform/workers.h"

bool startWorker(WorkerProcess& worker, int (*)(const WorkerPipes&, void*), void*) {
    worker = {0, -1, -1};
    return false;
}

bool writeBytes(int, const void*, size_t) { return false; }

bool readBytes(int, void*, size_t) { return false; }

int stopWorker(WorkerProcess& worker) {
    worker = {0, -1, -1};
    return -1;
}

#endif
