/*
 * Turns move words into coordinate text; pvToText builds a line by calling moveText for each move.
 */
#include "board/move.h"

#include <cstring>

void moveText(Move move, char* text) {
    if (move == NullMove) {
        std::strcpy(text, "null");
        return;
    }
    // For 0x3106 the from-square is 4 and the to-square 6, giving "e1g1".
    text[0] = char('a' + (move >> 6 & 7));
    text[1] = char('1' + (move >> 9 & 7));
    text[2] = char('a' + (move & 7));
    text[3] = char('1' + (move >> 3 & 7));
    static const char promo[8] = {0, 0, 0, 0, 'q', 'n', 'r', 'b'};
    // Kinds 0 to 3 put a terminator here, ending the text after four characters.
    text[4] = promo[moveKind(move)];
    text[5] = 0;
}

void pvToText(const Move* pv, char* text) {
    char* out = text;
    *out = 0;
    for (int i = 0; i < MaxPv && pv[i] != 0; i++) {
        char word[6];
        moveText(pv[i], word);
        size_t n = std::strlen(word);
        std::memcpy(out, word, n);
        out[n] = ' ';
        out += n + 1;
        *out = 0;
    }
}
