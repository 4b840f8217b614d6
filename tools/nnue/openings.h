// Opening books in the format of match.mjs's openings.txt, for the self-play generator: one
// opening a line, either a move sequence (SAN or coordinates, move numbers optional) from the
// start position or a FEN, optionally followed by "; name"; lines starting with # are comments.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

constexpr int MaxBookMoves = 64;  // plies of one book line

struct BookLine {
    Position start;  // the start position, or the line's FEN
    Move moves[MaxBookMoves];
    int count;
};

// The legal move of pos that word names, in SAN ("Nf3", "exd5", "Rae1", "O-O-O", "e8=Q+") or in
// coordinates ("g1f3", "e7e8q"): true with the move. False when it names none, or more than one
// (an ambiguous SAN).
bool readBookMove(const Position& pos, const char* word, Move& move);

enum class BookLineKind { Line, Skip, Bad };

// Reads one line of a book: Line fills line; Skip for a blank or comment line; Bad names the
// fault in why (a FEN the reader refuses, a word that is no legal move, too many moves).
BookLineKind readBookLine(const char* text, BookLine& line, std::string& why);

// Every opening of the book at path, in file order; false with a message naming the path (and
// the line, for a line that does not read) in error.
bool readBook(const char* path, std::vector<BookLine>& lines, std::string& error);
