// The commands a person at the terminal (or an engine tester) types, beyond what a GUI sends: the
// board ("d"), the evaluation term by term ("eval"), the bench ("bench [DEPTH]"), perft with
// divide ("go perft N") and the list of commands ("help"). Their replies are for reading, not UCI
// replies. Like "position" they are carried out only between searches.
#pragma once

#include "uci/engine.h"

// "d": the diagram of the current game position, its full FEN, its key and the men giving check.
void commandDisplay(Engine& e);

// "eval": the trace of the evaluation of the current game position, ending "Evaluation: N".
void commandEval(Engine& e);

// "bench [DEPTH]": the bench (search/bench.h) with its own table and worker, under the engine's
// evaluation (its personality); the engine's own search, table and game are left as they were.
void commandBench(Engine& e, int count, char** words);

// "go perft N": the legal move sequences of N plies from the current game position, one count
// per root move, the total and the speed. depthText is the word after "perft" (null: none).
void commandPerft(Engine& e, const char* depthText);

// "help": one line per command the engine carries out and per option, and where the tools are.
void commandHelp();
