// History counters: how often each quiet move caused a cut-off, and how often it was tried in a
// node that another quiet move cut off. The search keeps them across searches and updates them
// after every quiet cut-off; the picker orders quiet moves by them.
#pragma once

#include <cstdint>

#include "board/types.h"

// The two counters of one move, side by side so that the picker reads one cache line for both.
// The search halves them once their sum passes 150, so 32 bits hold them with room to spare.
struct HistoryCounts {
    uint32_t good;  // the move caused the cut-off
    uint32_t bad;   // the move was tried before another move's cut-off
};

// Counters by [side to move][moving kind][from-square][to-square].
struct HistoryTable {
    HistoryCounts counts[2][8][64][64];
};

// Every counter to 0.
void clearHistory(HistoryTable& history);
