// Placeholder: the options owner replaces this file.
#include "uci/commands.h"
#include "uci/options.h"
int Hash = 32;
int Ponder = 1;
void commandSetOption(int, char**, const char*) {}
