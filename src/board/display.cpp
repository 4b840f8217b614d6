/*
 * Renders a position as text and hands each finished line to a callback, so the drawing code is
 * independent of where the text goes; the log variant passes a callback that adds the line ends.
 */
#include "board/display.h"

#include <cstdio>

#include "board/fen.h"
#include "board/move.h"
#include "frame/log.h"

void writeBoard(const Position& pos, void (*writeLine)(const char* line)) {
    char parentMove[6] = "N/A";
    if (pos.prev) moveText(pos.prev->last, parentMove);
    char lastMove[6];
    moveText(pos.last, lastMove);

    // Room for four letters, as in KQkq, and the terminating zero.
    char rights[5];
    writeCastling(pos, rights);

    char header[96];
    std::snprintf(header, sizeof header, "-----[ CTM = %d   INCHECK = %d   last: %s %s   rights: %s]-----",
                  pos.ctm, pos.incheck, parentMove, lastMove, rights);
    writeLine(header);
    for (int rank = 7; rank >= 0; rank--) {
        // Two characters per square: the h-file fills 14 and 15, the zero goes to 16. The buffer
        // dies with each rank, so writeLine must use or copy the text before returning.
        char line[17];
        for (int file = 0; file < 8; file++) {
            const int sq = makeSquare(file, rank);
            // White pawns show as ^, black pawns as v.
            char letter = '-';
            int kind = kindOn(pos, White, sq);
            if (kind != NoPiece) {
                letter = "-^NBRQK"[kind];
            } else if ((kind = kindOn(pos, Black, sq)) != NoPiece) {
                letter = "-vnbrqk"[kind];
            }
            line[2 * file] = ' ';
            line[2 * file + 1] = letter;
        }
        line[16] = 0;
        writeLine(line);
    }
}

void showBoard(const Position& pos) {
    if (LogFile == nullptr) return;
    writeLog("\n");
    writeBoard(pos, [](const char* line) { writeLog("%s\n", line); });
    writeLog("\n");
}
