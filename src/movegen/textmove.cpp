#include "movegen/textmove.h"

#include "board/check.h"
#include "board/move.h"
#include "frame/text.h"
#include "movegen/legal.h"

bool playTextMove(const Position& pos, Position& child, const char* word) {
    // Only legal moves are candidates: the GUI should never send a move that leaves its own king
    // attacked, and played, such a move would let the search capture a king.
    Move list[MaxMoves];
    const int count = genLegalMoves(pos, list);
    for (int i = 0; i < count; i++) {
        char text[6];
        moveText(list[i], text);
        if (!sameIgnoringCase(text, word)) continue;
        makeMove(pos, child, list[i]);
        child.prev = &pos;
        child.incheck = inCheck(child, sideToMove(child));
        return true;
    }
    return false;
}
