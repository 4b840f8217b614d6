// The staged move picker: a node takes its moves one at a time from here. The hash move is tried
// before anything is generated, captures are generated and ordered before quiet moves, killers
// come between them, and captures that lose material by exchange are put aside and offered last
// (or never, in the tactical modes).
#pragma once

#include "board/position.h"
#include "movegen/history.h"

// Picker modes: the stage sequence a node walks.
enum PickerMode : int {
    PickAll = 0,             // hash, captures, killer 1, killer 2, quiets, losing captures
    PickCapturesChecks = 1,  // hash, captures and checking moves
    PickCaptures = 2,        // hash, captures
    PickEvasions = 3,        // evasions, losing evasions
};

struct MovePicker {
    const Position* position;
    const HistoryTable* history;  // orders the quiet moves
    // Set by a node after pickerInit to order its quiet moves by the signed history and the
    // continuation rows of its two moves before (each null when there is none) instead.
    const SignedHistory* signedHistory;
    const int16_t* continuation[2];
    int mode;
    int stageIndex;  // entries of the mode's row started so far
    int stage;       // stage being served
    int count;       // end index of the current list
    int cursor;      // next entry to hand out
    Move hashMove;
    Move killer1;
    Move killer2;
    Move moves[MaxMoves];  // scores in bits 16-31 while listed
    int badCount;
    Move bad[MaxMoves];  // losing moves put aside, in the order they were put aside
    Move tried[4];       // hash move and killers already handed out or found unplayable
    int tc;
};

// Starts a picker for pos in mode. hashMove and the killers are tried as the mode's stages say,
// each only when it is valid here; history orders the quiet moves.
void pickerInit(const Position& pos, MovePicker& picker, int mode, Move hashMove, Move killer1, Move killer2,
                const HistoryTable& history);

// Next pseudo-legal move as a 16-bit word, or 0 when the node has no more moves. The caller makes
// each move and drops it when it leaves the mover's king attacked.
Move pickerNext(MovePicker& picker);
