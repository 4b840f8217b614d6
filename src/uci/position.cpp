// The "position" command: the game history from a FEN or the start position plus a move list.
#include <cstring>

#include "board/fen.h"
#include "frame/error.h"
#include "frame/log.h"
#include "frame/output.h"
#include "movegen/textmove.h"
#include "uci/commands.h"
#include "uci/uci.h"

namespace {

// Joins the FEN words that follow "fen" (at most four: placement, side, castling, en passant)
// with single blanks into text, stopping early at a "moves" word. Returns the index of the first
// word after them.
int joinFenWords(int count, char** words, char* text) {
    int length = 0;
    int next = 2;
    for (; next < count && next < 6 && std::strcmp(words[next], "moves") != 0; next++) {
        if (length && length < FenTextLimit) text[length++] = ' ';
        for (const char* c = words[next]; *c && length < FenTextLimit; c++) text[length++] = *c;
    }
    text[length] = 0;
    return next;
}

}  // namespace

void commandPosition(int count, char** words) {
    const bool fromFen = count >= 2 && std::strcmp(words[1], "fen") == 0;
    if (!fromFen && (count < 2 || std::strcmp(words[1], "startpos") != 0)) {
        sendError("Error here!\n");
        fatalInput(1);
    }

    // Read into a scratch record first: a refused FEN leaves the game as it was.
    Position root{};
    int next = 2;
    int error;
    if (fromFen) {
        char text[FenTextLimit + 1];
        next = joinFenWords(count, words, text);
        error = next == 2 ? int(FenError::NoText) : readFen(root, text);
    } else {
        error = readFen(root, StartFen);
    }
    if (error) {
        sendLine("info string invalid fen: %s\n", fenErrorText(error));
        return;
    }
    GameHistory[0] = root;
    GamePly = 0;

    while (next < count && std::strcmp(words[next], "moves") != 0) next++;
    for (int i = next + 1; i < count; i++) {
        if (GamePly + 1 >= GameHistorySize) {
            writeLog("game history full, position command stops at: %s\n", words[i]);
            break;
        }
        if (!playTextMove(GameHistory[GamePly], GameHistory[GamePly + 1], words[i])) {
            writeLog("illegal move in position command: %s\n", words[i]);
            break;
        }
        GamePly++;
    }

    char written[FenBufferSize];
    writeFen(GameHistory[GamePly], written);
    sendLine("info string fen = %s\n", written);
}
