// The evaluation taken apart, as text for a person: the table of groups of terms for each side,
// the passed pawns, the king-attack weights and material signatures, then every step from the
// summed pair to the centipawns evaluate returns. The eval tool and the engine's "eval" command
// print it alike.
#pragma once

#include "board/position.h"
#include "eval/params.h"

// Writes the trace of pos under the tables t, line by line (without line ends) to writeLine: the
// position, the parameters in use (parameters names them: "built-in", or the file they came
// from), the trace, and last "Evaluation: N", N being what evaluate(pos, t) returns for the side
// to move. Returns N;
// *traced (when given) receives the score the printed steps end with, which is N unless the trace
// and the evaluation have drifted apart.
int writeEvalTrace(const Position& pos, const EvalTables& t, const char* parameters,
                   void (*writeLine)(const char* line), int* traced = nullptr);
