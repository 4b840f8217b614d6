// Positions, moves and trees shared by the tests: a position from FEN, squares and moves from
// coordinate text, the colour mirror of a position, a walk over the legal game tree and the
// classic perft positions with their published counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"
#include "movegen/legal.h"

// A position read from FEN (the phase included); fails the current test when refused.
Position fenPosition(const char* fen);

// "e2" to a square; "e2e4" (with an optional kind) to a move word.
inline int squareOf(const char* text) { return makeSquare(text[0] - 'a', text[1] - '1'); }
inline Move moveOf(const char* text, int kind = Ordinary) {
    return makeMoveWord(squareOf(text), squareOf(text + 2), kind);
}

// The text of a move, and of every move in a list, blank-separated, for readable comparisons.
std::string moveString(Move move);
std::string movesText(const Move* list, int count);
inline std::string movesText(const std::vector<Move>& moves) {
    return movesText(moves.data(), int(moves.size()));
}

// The colour mirror: the board turned upside down (square ^ 56), the colours and the castling
// rights swapped, the other side to move (the ply counter one higher, so that a non-zero counter
// stays non-zero), the last move mirrored, no parent; keys and phase recomputed.
inline int mirrorSquare(int sq) { return sq ^ 56; }
Move mirrorMove(Move move);
std::vector<Move> mirrorMoves(const std::vector<Move>& moves);
Position mirrored(const Position& pos);

// Calls visit(position, ply) for every node of the legal tree below root down to depth plies,
// root included (ply 0); every child has its check flag set as the search sets it.
template <typename Visit>
void walkTree(const Position& root, int depth, Visit&& visit, int ply = 0) {
    visit(root, ply);
    if (depth == 0) return;
    forEachLegalMove(root, [&](Move, const Position& made) {
        Position child = made;
        child.incheck = kingAttacked(child, sideToMove(child));
        walkTree(child, depth - 1, visit, ply + 1);
    });
}

// The six classic perft positions with their published counts (depth 1 upwards) and the depth
// the property walks over their trees use.
struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;
    int walkDepth;
    bool chess960 = false;  // read and played as Chess960
};
const std::vector<PerftCase>& classicPerftCases();

// A case's root: its FEN read as its game has it.
Position rootOf(const PerftCase& c);

// The Chess960 middlegame positions of tests/data/chess960_divide.txt (tests/data/chess960_counts.py
// writes it): stockfish's divide at depth 4 ("move: count" lines) and its counts at depths 1 to 4.
struct DivideCase {
    std::string fen, why;
    std::vector<std::string> divide;
    std::vector<uint64_t> counts;
};
const std::vector<DivideCase>& chess960DivideCases();

// The property walks' trees: the classic cases and six of those Chess960 positions, whose castling
// has the king or rook stay put, swap places, cross the other's square or be barred by a shield.
const std::vector<PerftCase>& perftTrees();
