// Search state shared by the searches, the picker, make-move and the command loop.
#pragma once

#include <cstdint>

#include "board/types.h"

extern uint64_t NodeCount;    // moves made (reported as nodes)
extern uint32_t PollCounter;  // input and clock are polled when its low 16 bits wrap to 0
extern int StopFlag;          // set by "stop" or the time limit; every level unwinds
extern int PonderFlag;        // set by "go ponder", cleared by "ponderhit"
extern double TimeLimit;      // absolute clock value at which a search gives up
extern int PollInput;         // 1: every poll lets the command loop read input (0 in the tools)

// Killer moves by ply: two quiet killers and two evasion killers.
extern Move QuietKiller1[MaxPly], QuietKiller2[MaxPly];
extern Move EvasionKiller1[MaxPly], EvasionKiller2[MaxPly];

// History counters by [side][moving kind][from][to]; the picker orders quiet moves by them.
extern uint64_t HistoryGood[2][8][64][64];
extern uint64_t HistoryBad[2][8][64][64];

// ReductionTable[i] = 3 * log10(i) (entry 0 = 0): late-move reduction of the i-th move.
extern double ReductionTable[256];
void initReductionTable();
