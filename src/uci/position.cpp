// The "position" command: the game history from a FEN or the start position plus a move list.
// A command that cannot be carried out whole is refused whole: "go" then has no position to
// search until the next valid one.
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "frame/log.h"
#include "frame/output.h"
#include "movegen/textmove.h"
#include "uci/commands.h"
#include "uci/uci.h"

namespace {

// Joins the FEN words that follow "fen" (at most six: placement, side, castling, en passant,
// half-move clock, move number) with single blanks into text, stopping early at a "moves" word.
// Returns the index of the first word after them.
int joinFenWords(int count, char** words, char* text) {
    int length = 0;
    int next = 2;
    for (; next < count && next < 8 && std::strcmp(words[next], "moves") != 0; next++) {
        if (length && length < FenTextLimit) text[length++] = ' ';
        for (const char* c = words[next]; *c && length < FenTextLimit; c++) text[length++] = *c;
    }
    text[length] = 0;
    return next;
}

// Sets up the game from the command, record by record. Returns null when the whole command was
// carried out, else the reason it was refused (written into why when it names a word).
const char* setGame(Game& game, bool chess960, int count, char** words, char* why, int room) {
    const bool fromFen = count >= 2 && std::strcmp(words[1], "fen") == 0;
    if (!fromFen && (count < 2 || std::strcmp(words[1], "startpos") != 0)) {
        sendError("Error here!\n");
        return "position refused: neither startpos nor fen";
    }

    int next = 2;
    int error;
    if (fromFen) {
        char text[FenTextLimit + 1];
        next = joinFenWords(count, words, text);
        error = readFen(game.history[0], text, chess960);  // no text at all is the start position
    } else {
        error = readFen(game.history[0], StartFen, chess960);
    }
    if (error) {
        std::snprintf(why, size_t(room), "invalid fen: %s", fenErrorText(error));
        return why;
    }
    game.ply = 0;

    // After the position only "moves" may come: a move without it ("position startpos e2e4")
    // would otherwise be dropped unseen.
    if (next < count && std::strcmp(words[next], "moves") != 0) {
        std::snprintf(why, size_t(room), "position refused: %.12s where moves or the end should be",
                      words[next]);
        return why;
    }
    for (int i = next + 1; i < count; i++) {
        const int number = i - next;
        if (game.ply + 1 >= GameHistorySize) {
            std::snprintf(why, size_t(room), "position refused: more than %d moves", LongestGame);
            return why;
        }
        if (!playTextMove(game.history[game.ply], game.history[game.ply + 1], words[i])) {
            std::snprintf(why, size_t(room), "position refused: move %d, %.12s, is not a legal move there",
                          number, words[i]);
            return why;
        }
        game.ply++;
    }
    return nullptr;
}

}  // namespace

void commandPosition(Engine& e, int count, char** words) {
    Game& game = e.game;
    char why[96];
    if (const char* refused = setGame(game, e.options.chess960 != 0, count, words, why, int(sizeof why))) {
        // Nothing of a refused command stays: the record written so far is not the GUI's game.
        game.ply = 0;
        game.status = GameStatus::Refused;
        sendLine("info string %s\n", refused);
        writeLog("%s\n", refused);
        return;
    }
    game.status = GameStatus::Set;
    char written[FenBufferSize];
    writeFen(game.history[game.ply], written);
    sendLine("info string fen = %s\n", written);
}
