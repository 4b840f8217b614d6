// One iteration of the deepening over the legal root moves, and the info lines it reports.
#pragma once

#include "board/position.h"

struct Worker;

// Searches the root moves at depth half-plies (2k + 1 for iteration k) for the best `lines`
// lines, into worker.lines best first: line k is the best move outside lines 0 to k - 1, with its
// score and its line. With one line (the plain search) iteration 1 gives every move the full
// window and orders the list by those scores; later iterations search the first move with the
// full window and the others with a zero window, and move the best to the front; every new best
// move is reported from ReportBestFromIteration on. The list of legal moves (worker.rootMoves)
// is built at iteration 1. Returns the number of lines found (lines, or fewer when there are
// fewer legal moves; 1 with a score of mate or stalemate and an empty line when there is none),
// 0 when the search was stopped.
int rootSearch(Worker& w, Position& pos, int depth, int lines);

// Readies the worker's ply state for a search of root at ply 0: its material-and-square sum
// under the worker's evaluation tables (and with the network its accumulator), no reductions.
void setRoot(Worker& w, const Position& root);

// Fills the root list with the legal moves of pos in picker order (hash move and killers none),
// scores 0, keeping only the limits' search moves when any of them is among them, and of those,
// at a root in the Syzygy tables, only the moves that keep its result. The moves are
// made as the search makes every move, and count as its nodes (iteration 1 starts the count
// afresh after the list).
void listRootMoves(Worker& w, const Position& pos);

// "cp N" or "mate N" for a score, as the info lines write it (text needs 32 characters).
void scoreText(int score, char* text);

// Sends the full info line of a result (depth, time, nodes, score, speed, the tables' hits where
// the search has tables, and line; at a root in the tables their result for a score, unless it is
// a mate) and, unless it
// reports line 2 or later of several (multipv, 0 when only one line is searched), makes pv the
// reported line, from which bestmove and ponder come. The line's text goes to text (room for
// MaxPv * 6 + 1 characters).
void reportLine(Worker& w, int iteration, int score, const Move* pv, double elapsed, char* text,
                int multipv = 0);

// A reply of the search (printf-style): sent by the main worker only, unless its search is silent.
void searchReply(const Worker& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
