#include "search/state.h"

#include <cmath>

uint64_t NodeCount;
uint32_t PollCounter;
int StopFlag;
int PonderFlag;
double TimeLimit;
int PollInput = 1;

Move QuietKiller1[MaxPly], QuietKiller2[MaxPly];
Move EvasionKiller1[MaxPly], EvasionKiller2[MaxPly];

uint64_t HistoryGood[2][8][64][64];
uint64_t HistoryBad[2][8][64][64];

double ReductionTable[256];

void initReductionTable() {
    ReductionTable[0] = 0;
    for (int i = 1; i < 256; i++) ReductionTable[i] = 3.0 * std::log10(double(i));
}
