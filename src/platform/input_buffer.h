// The buffer behind readInputLine, shared by the systems' readers: the system code pours in
// whatever bytes standard input has waiting, and the buffer hands them out a line at a time, so
// the pending test can see whether a whole line is already here.
#pragma once

// Whether the buffer holds enough to hand out a line of at most limit characters: a line end
// within reach, or more bytes than such a line and its "\r\n" can take.
bool bufferedLineReady(int limit);

// Whether the buffer holds any byte at all (an unfinished last line, at the end of input).
bool bufferHoldsBytes();

// Moves the unread bytes to the front and returns where new bytes go; room receives how many
// fit (0 when the buffer is full, which a line of at most MaxInputLine characters never needs).
char* bufferFreeSpace(int& room);

// Counts count bytes just written at bufferFreeSpace() as buffered (dropping those of a line too
// long to hand out).
void bufferAdded(int count);

// Copies the next line (at most limit characters) to buf and drops it, with its line end, from
// the buffer; true. A line longer than limit is dropped whole, up to its line end, also what of
// it is still to come (bufferAdded drops that); false, with buf empty. A line end is "\n" or
// "\r\n".
bool takeBufferedLine(char* buf, int limit);

// The end of standard input, marked by the system side when a read reports it (or when the
// input cannot be read at all): no more bytes will come.
void markInputEnd();
bool inputAtEnd();

// The system side of readInputLine, defined by each system's file: one read into the buffer of
// whatever standard input gives, waiting only when nothing is there yet; marks the end of input
// when the read reports it.
void fillInputBuffer();
