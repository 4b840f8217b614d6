// Helpers of the generator tests: move lists as sets, generators run into vectors, legality by
// make-move. Positions, mirrors and tree walks come from support/positions.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/check.h"
#include "movegen/makemove.h"
#include "support/positions.h"

namespace genfix {

// A set of move words in ascending order, as text with the kinds spelt out where the text
// alone would hide them (e.g. "e5d6/ep", "e2e4/dp", "e1g1/castle").
inline std::string setText(std::vector<Move> moves) {
    std::sort(moves.begin(), moves.end());
    static const char* suffix[8] = {"", "/dp", "/ep", "/castle", "", "", "", ""};
    std::string text;
    for (size_t i = 0; i < moves.size(); i++) {
        if (i) text += ' ';
        text += moveString(moves[i]);
        text += suffix[moveKind(moves[i])];
    }
    return text;
}

using SideGenerator = int (*)(const Position&, int, Move*);
using Generator = int (*)(const Position&, Move*);

inline std::vector<Move> generate(Generator gen, const Position& pos) {
    Move list[MaxMoves];
    int count = gen(pos, list);
    EXPECT_LE(count, MaxMoves);
    return std::vector<Move>(list, list + count);
}
inline std::vector<Move> generate(SideGenerator gen, const Position& pos, int colour) {
    Move list[MaxMoves];
    int count = gen(pos, colour, list);
    EXPECT_LE(count, MaxMoves);
    return std::vector<Move>(list, list + count);
}

// The side to move may play the move: after making it its own king is not attacked.
inline bool isLegal(const Position& pos, Move move) {
    Position child;
    return makeLegalMove(pos, child, move);
}

inline std::vector<Move> legalOnly(const Position& pos, const std::vector<Move>& moves) {
    std::vector<Move> legal;
    for (Move m : moves)
        if (isLegal(pos, m)) legal.push_back(m);
    return legal;
}

// The child of a move, with its check flag set as the search sets it.
inline Position childOf(const Position& pos, Move move) {
    Position child;
    makeMove(pos, child, move);
    child.incheck = kingAttacked(child, sideToMove(child));
    return child;
}

}  // namespace genfix
