// Placeholder: the command-loop owner replaces this file (keep these declarations).
#pragma once
#include "board/position.h"
constexpr int GameHistorySize = 1024;
extern Position GameHistory[GameHistorySize];
extern int GamePly;
extern int HistoryReady;
extern int Searching;
void uciPoll();
void uciHandleLine(char* line);
