// The UCI command loop and the game it keeps.
#pragma once
#include "board/position.h"
#include "search/pool.h"

// The longest legal game has 5949 moves; the history holds it whole, and its "position" command
// fits one input line.
constexpr int LongestGame = 11898;
constexpr int GameHistorySize = LongestGame + 1;
constexpr int MaxCommandWords = 16383;

// The game as set by "position": record 0 from a FEN, record i + 1 made from record i by the i-th
// move, chained by prev. "go" searches GameHistory[GamePly].
extern Position GameHistory[GameHistorySize];
extern int GamePly;

// What "go" finds: no position set yet (it searches the start position), the game a "position"
// command set, or nothing to search since the last "position" command was refused.
enum class GameStatus { NotSet, Set, Refused };
extern GameStatus PositionStatus;
extern int HistoryReady;  // 0 until the first "isready"

// Readies GameHistory[GamePly] for a command that works on the game (go, and the terminal's d,
// eval, go perft): the start position when no position was set yet. False, after the info line
// that says so, when the last "position" command was refused and there is nothing to work on.
bool gamePositionReady();

// The engine's search: its table, its workers and the control block "stop" and "ponderhit" write.
extern SearchPool Engine;

// Where the build has threads the search runs in a thread of its own while this one goes on reading
// input; otherwise (or when cleared, as the fuzz targets do) it runs inside "go" and polls input.
extern bool SearchBesideInput;

// A search runs and has not yet sent its bestmove: only stop, ponderhit, isready, quit are obeyed.
inline bool searchRunning() { return Engine.control.running.load(); }

// Standard input has ended. Idle, the engine then ends with status 0; a running search stops as
// if sent "stop", and the process ends after its bestmove.
extern int InputEnded;

// Handles every whole input line waiting, in order; returns when none is left (at once when none
// is waiting) or, called by a search in this thread, once the GUI has stopped it. Called by the
// idle loop whenever input comes and, as the poll function a search is handed, at every input
// poll of a search.
void uciPoll();

// Carries out one command line (the line's characters are split in place).
void uciHandleLine(char* line);

// djb2 of a word with its characters taken as signed bytes, modulo 2^32: the dispatch key.
inline uint32_t commandHash(const char* word) {
    uint32_t h = 5381;
    for (; *word; word++) h = h * 33 + uint32_t(int(static_cast<signed char>(*word)));
    return h;
}
