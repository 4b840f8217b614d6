// Clock, sleep and standard input for POSIX systems (Linux, macOS, the BSDs).
#if !defined(_WIN32)

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Standard input is read with read(2) into this buffer and handed out a line at a time, so the
// pending test can see whether a whole line is already here. It holds more than the longest line
// plus its "\r\n", so deciding where a line ends never needs more room than there is.
char InputBuffer[1 << 16];
int InputStart;  // first unread byte
int InputEnd;    // one past the last buffered byte
int InputAtEnd;  // read(2) reported the end of standard input (or it cannot be read at all)

// Whether the buffer holds enough to hand out a line of at most limit characters: a line end
// within reach, or more bytes than such a line and its "\r\n" can take.
bool lineReady(int limit) {
    const int count = InputEnd - InputStart;
    const int reach = count < limit + 2 ? count : limit + 2;
    return std::memchr(InputBuffer + InputStart, '\n', size_t(reach)) != nullptr || count >= limit + 2;
}

// One read(2) into the free end of the buffer. Blocks only when nothing is waiting.
void fillBuffer() {
    if (InputStart > 0) {
        std::memmove(InputBuffer, InputBuffer + InputStart, size_t(InputEnd - InputStart));
        InputEnd -= InputStart;
        InputStart = 0;
    }
    const int room = int(sizeof InputBuffer) - InputEnd;
    if (room <= 0) return;
    const ssize_t got = read(0, InputBuffer + InputEnd, size_t(room));
    if (got > 0) {
        InputEnd += int(got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        InputAtEnd = 1;  // end of input, or an input that cannot be read: no more lines come
    }
}

// Copies the next line (at most limit characters) to buf and drops it, with its line end, from
// the buffer. A line longer than limit is cut after limit characters; the rest is the next line.
void takeLine(char* buf, int limit) {
    const char* start = InputBuffer + InputStart;
    const int count = InputEnd - InputStart;
    const int reach = count < limit + 2 ? count : limit + 2;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(reach)));
    int length = count < limit ? count : limit;
    int consumed = length;
    if (newline) {
        const int at = int(newline - start);
        if (at > 0 && start[at - 1] == '\r' && at - 1 <= limit) {
            length = at - 1;
            consumed = at + 1;
        } else if (at <= limit) {
            length = at;
            consumed = at + 1;
        }
    }
    std::memcpy(buf, start, size_t(length));
    buf[length] = 0;
    InputStart += consumed;
}

}  // namespace

double readClock(int mode) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    return mode ? double(uint64_t(seconds)) : seconds;
}

void sleepOneMs() {
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

int inputPending() {
    if (InputAtEnd || lineReady(MaxInputLine)) return 1;
    // A zero timeout makes poll a pure test; it answers for pipes, files and terminals alike.
    pollfd input = {0, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return 0;
    if (input.revents & POLLNVAL) {
        InputAtEnd = 1;  // standard input is not open at all
        return 1;
    }
    // Something is there (data, or the writer has gone): take it in without waiting for more,
    // and answer for whole lines only, so that reading never stops half-way through one.
    fillBuffer();
    return InputAtEnd || lineReady(MaxInputLine);
}

int readInputLine(char* buf, int size) {
    if (size < 2) {
        if (size == 1) buf[0] = 0;
        return 0;
    }
    const int limit = size - 1 < MaxInputLine ? size - 1 : MaxInputLine;
    for (;;) {
        if (lineReady(limit) || (InputAtEnd && InputEnd > InputStart)) {
            takeLine(buf, limit);
            return 1;
        }
        if (InputAtEnd) {
            buf[0] = 0;
            return 0;
        }
        fillBuffer();
    }
}

#endif
