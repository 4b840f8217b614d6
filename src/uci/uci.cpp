#include "uci/uci.h"
Position GameHistory[GameHistorySize];
int GamePly;
int HistoryReady;
int Searching;
void uciPoll() {}
void uciHandleLine(char*) {}
