// Placeholder: the FEN owner replaces this file.
#include "uci/commands.h"
void commandPosition(int, char**) {}
