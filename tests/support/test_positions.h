// Positions shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "movegen/check.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"

// A position read from FEN with psq and phase computed; fails the current test when refused.
Position fenPosition(const char* fen);

// The six classic perft positions with their published counts (depth 1 upwards).
struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;
};
const std::vector<PerftCase>& classicPerftCases();

// Text of every move in a list, blank-separated, for readable comparisons.
std::string movesText(const Move* list, int count);

// Calls visit(position) for every position of the legal-move tree below root to the given depth
// (root included), each made by makeMove from its parent.
template <typename Visit>
void walkTree(const Position& root, int depth, Visit&& visit) {
    visit(root);
    if (depth == 0) return;
    Move list[MaxMoves];
    const int count = genAllMoves(root, list);
    Position child;
    for (int i = 0; i < count; i++) {
        makeMove(root, child, list[i]);
        if (kingAttacked(child, root.ctm & 1)) continue;
        child.incheck = kingAttacked(child, child.ctm & 1);
        walkTree(child, depth - 1, visit);
    }
}
