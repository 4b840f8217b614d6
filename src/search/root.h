// One iteration of the deepening over the legal root moves.
#pragma once

#include "board/position.h"

// Searches every root move at depth half-plies (2k + 1 for iteration k). The list of legal moves
// (Search.RootList) is built at iteration 1 and ordered by the full-window scores found there;
// the best move of each later iteration moves to its front. Returns the score of the best move
// (0 when stopped, -32000 when mated, 0 when stalemated) with its line in pv.
int rootSearch(Position& pos, int depth, int alpha, int beta, Move* pv);

// Fills the root list with the legal moves of pos in picker order (hash move and killers none),
// scores 0, keeping only Search.SearchMoves when any of them is among them. Counts no nodes.
void listRootMoves(const Position& pos);

// "cp N" or "mate N" for a score, as the info lines write it (text needs 32 characters).
void scoreText(int score, char* text);

// Seconds since the search started, never negative.
double searchElapsed();

// Sends the full info line of a result (depth, time, nodes, score, speed and line) and, unless it
// reports line 2 or later of several (multipv, 0 when only one line is searched), makes pv the
// reported line, from which bestmove and ponder come. The line's text goes to text (room for
// MaxPv * 6 + 1 characters).
void reportLine(int iteration, int score, const Move* pv, double elapsed, char* text, int multipv = 0);

// One iteration that finds the best lines root moves: line k is the best move outside lines 0 to
// k - 1, with its exact score in scores[k] and its line in pvs[k]; the root list is left in line
// order. Returns the number of lines found (lines, or fewer when there are fewer legal moves; 1
// with a score of mate or stalemate when there is none, with an empty line), 0 when stopped.
int rootSearchLines(Position& pos, int depth, int lines, Move (*pvs)[MaxPv], int* scores);
