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

// The signed history, which the selective rules read and the search keeps only for them: a score
// for each quiet move, raised when it cut a node off and lowered when another quiet move did after
// it, each kept inside +-SignedHistoryLimit, by [side to move][from-square][to-square], and the
// continuation rows: the same scores by the piece and to-square of the move one or two plies
// before (a slot) and then those of the move itself.
constexpr int SignedHistoryLimit = 16384;
constexpr int ContinuationSlots = 12 * 64;

// The slot of a move by colour's piece of kind (Pawn to King) to square to.
inline int continuationSlot(int colour, int kind, int to) { return (colour * 6 + kind - 1) * 64 + to; }

struct SignedHistory {
    int16_t butterfly[2][64][64];
    int16_t continuation[ContinuationSlots][ContinuationSlots];
};

// Every score to 0.
void clearSignedHistory(SignedHistory& history);
