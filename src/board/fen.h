// Placeholder: the FEN owner replaces this file (keep these signatures).
#pragma once
#include "board/position.h"
int readFen(Position& pos, const char* text);       // 0 = accepted, else an error code
const char* fenErrorText(int error);
void writeFen(const Position& pos, char* text);     // buffer of at least 78 characters
