// History counters: how often each quiet move caused a cut-off, and how often it was tried in a
// node that another quiet move cut off. The search keeps them across searches and updates them
// after every quiet cut-off; the picker orders quiet moves by them.
#pragma once

#include <cstdint>

#include "board/types.h"

// Counters by [side to move][moving kind][from-square][to-square].
struct HistoryTable {
    uint64_t HistoryGood[2][8][64][64];  // the move caused the cut-off
    uint64_t HistoryBad[2][8][64][64];   // the move was tried before another move's cut-off
};

// Every counter to 0.
void clearHistory(HistoryTable& history);
