#include "board/fen.h"
int readFen(Position&, const char*) { return 1; }
const char* fenErrorText(int) { return "not yet"; }
void writeFen(const Position&, char* text) { text[0] = 0; }
