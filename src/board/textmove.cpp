#include "board/textmove.h"

#include <cctype>

#include "board/move.h"
#include "movegen/check.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"

namespace {

bool sameWordIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
    return *a == *b;
}

}  // namespace

bool playTextMove(const Position& pos, Position& child, const char* word) {
    Move list[MaxMoves];
    const int count = genAllMoves(pos, list);
    const int us = pos.ctm & 1;
    for (int i = 0; i < count; i++) {
        char text[6];
        moveText(list[i], text);
        if (!sameWordIgnoringCase(text, word)) continue;
        // The GUI should never send a move that leaves its own king attacked; played, it would
        // let the search capture a king, so it is refused like a word that names no move.
        Position trial;
        makeMove(pos, trial, list[i]);
        if (kingAttacked(trial, us)) return false;
        child = trial;
        child.prev = &pos;
        child.incheck = inCheck(child, us ^ 1);
        return true;
    }
    return false;
}
