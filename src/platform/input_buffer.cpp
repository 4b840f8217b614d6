#include "platform/input_buffer.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// More than the longest line plus its "\r\n", so deciding where a line ends never needs more
// room than there is.
char InputBuffer[2 * (MaxInputLine + 1)];
int InputStart;  // first unread byte
int InputEnd;    // one past the last buffered byte
bool AtEnd;      // no more bytes will come
bool Skipping;   // a line too long to hand out is being dropped up to its line end

// Drops what is buffered of a line too long to hand out, up to and including its line end.
void dropSkippedBytes() {
    if (!Skipping) return;
    const char* start = InputBuffer + InputStart;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(InputEnd - InputStart)));
    if (newline) {
        InputStart = int(newline - InputBuffer) + 1;
        Skipping = false;
    } else {
        InputStart = InputEnd;
    }
}

}  // namespace

bool bufferedLineReady(int limit) {
    const int count = InputEnd - InputStart;
    const int reach = count < limit + 2 ? count : limit + 2;
    return std::memchr(InputBuffer + InputStart, '\n', size_t(reach)) != nullptr || count >= limit + 2;
}

bool bufferHoldsBytes() { return InputEnd > InputStart; }

char* bufferFreeSpace(int& room) {
    if (InputStart > 0) {
        std::memmove(InputBuffer, InputBuffer + InputStart, size_t(InputEnd - InputStart));
        InputEnd -= InputStart;
        InputStart = 0;
    }
    room = int(sizeof InputBuffer) - InputEnd;
    return InputBuffer + InputEnd;
}

void bufferAdded(int count) {
    InputEnd += count;
    dropSkippedBytes();
}

bool takeBufferedLine(char* buf, int limit) {
    const char* start = InputBuffer + InputStart;
    const int count = InputEnd - InputStart;
    const int reach = count < limit + 2 ? count : limit + 2;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(reach)));
    int length = -1;
    int consumed = 0;
    if (newline) {
        const int at = int(newline - start);
        if (at > 0 && start[at - 1] == '\r' && at - 1 <= limit) length = at - 1;
        else if (at <= limit) length = at;
        consumed = at + 1;
    } else if (count <= limit) {
        length = consumed = count;  // the last line, at the end of the input
    }
    if (length < 0) {
        // Too long: none of it is handed out, and the rest is dropped as it comes.
        buf[0] = 0;
        Skipping = true;
        dropSkippedBytes();
        return false;
    }
    std::memcpy(buf, start, size_t(length));
    buf[length] = 0;
    InputStart += consumed;
    return true;
}

void markInputEnd() { AtEnd = true; }

bool inputAtEnd() { return AtEnd; }

int readInputLine(char* buf, int size) {
    if (size < 2) {
        if (size == 1) buf[0] = 0;
        return 0;
    }
    const int limit = size - 1 < MaxInputLine ? size - 1 : MaxInputLine;
    for (;;) {
        if (bufferedLineReady(limit) || (AtEnd && bufferHoldsBytes()))
            return takeBufferedLine(buf, limit) ? 1 : InputLineTooLong;
        if (AtEnd) {
            buf[0] = 0;
            return 0;
        }
        fillInputBuffer();
    }
}
