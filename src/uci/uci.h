// The UCI command loop and the game it keeps.
#pragma once
#include <cstdint>

#include "uci/engine.h"

// Readies the game position for a command that works on it (go, and the terminal's d, eval, go
// perft): the start position when no position was set yet. False, after the info line that says
// so, when the last "position" command was refused and there is nothing to work on.
bool gamePositionReady(Engine& e);

// The position such a command works on.
inline Position& gamePosition(Engine& e) { return e.game.history[e.game.ply]; }

// Handles every whole input line waiting, in order; returns when none is left (at once when none
// is waiting) or, called by a search in this thread, once the GUI has stopped it. Called by the
// idle loop whenever input comes and, as the poll function a search is handed (uciPollInput,
// with the engine as its context), at every input poll of a search.
void uciPoll(Engine& e);
void uciPollInput(void* engine);

// Carries out one command line (the line's characters are split in place).
void uciHandleLine(Engine& e, char* line);

// djb2 of a word with its characters taken as signed bytes, modulo 2^32: the dispatch key.
inline uint32_t commandHash(const char* word) {
    uint32_t h = 5381;
    for (; *word; word++) h = h * 33 + uint32_t(int(static_cast<signed char>(*word)));
    return h;
}
