// Placeholder until the search lands: answer every "go" at once so that no GUI waits.
#include <cstdio>
#include "uci/commands.h"
void commandGo(int, char**) {
    std::fputs("bestmove 0000\n", stdout);
    std::fflush(stdout);
}
