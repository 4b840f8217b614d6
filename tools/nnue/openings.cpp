/*
 * Turns the text of an opening book into move lists or start positions. readBook cuts the file
 * into lines for readBookLine, which tells comments, FENs and move sequences apart; a sequence
 * goes word by word to readBookMove, which looks for the word among the legal moves of the
 * position reached so far. A word therefore counts only when it picks a generated legal move, and
 * a stored line can be replayed from its start. The first bad line ends the read, its reason
 * passed up as text and prefixed with path and line number.
 */
#include "nnue/openings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/move.h"
#include "frame/text.h"
#include "movegen/legal.h"

namespace {

// Only capitals count, which keeps "bxc3" a pawn move and "Bxc3" a bishop's. The 0 for other
// letters doubles as "false" in readBookMove.
int pieceOfLetter(char c) {
    switch (c) {
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'R': return Rook;
    case 'Q': return Queen;
    case 'K': return King;
    default: return 0;
    }
}

// The one legal castling move to the given file (g or c), or 0.
Move castlingTo(const Move* list, int count, int file) {
    for (int i = 0; i < count; i++)
        if (moveKind(list[i]) == Castling && fileOf(moveTo(list[i])) == file) return list[i];
    return 0;
}

}  // namespace

bool readBookMove(const Position& pos, const char* word, Move& move) {
    // Checks and annotations say nothing about which move it is.
    char text[16];
    size_t length = std::strlen(word);
    while (length > 0 && std::strchr("+#!?", word[length - 1])) length--;
    // A word of nothing but marks, such as "!?", is empty by now; 16 characters or more would
    // leave no room for the terminator.
    if (length == 0 || length >= sizeof text) return false;
    std::memcpy(text, word, length);
    text[length] = 0;

    Move list[MaxMoves];
    const int count = genLegalMoves(pos, list);
    for (int i = 0; i < count; i++) {
        char coordinates[6];
        moveText(list[i], coordinates);
        if (sameIgnoringCase(coordinates, text)) {
            move = list[i];
            return true;
        }
    }
    // castlingTo gives 0 when that castling is not legal here, which makes the result false. Files
    // 6 and 2 are g and c.
    if (!std::strcmp(text, "O-O") || !std::strcmp(text, "0-0")) return (move = castlingTo(list, count, 6)) != 0;
    if (!std::strcmp(text, "O-O-O") || !std::strcmp(text, "0-0-0"))
        return (move = castlingTo(list, count, 2)) != 0;

    // [piece] [from file] [from rank] [x] to-square [[=] promotion]
    const char* at = text;
    const int piece = pieceOfLetter(*at) ? pieceOfLetter(*at++) : Pawn;
    size_t rest = std::strlen(at);
    int promotion = 0;
    // "e8=Q" and "e8Q" both shrink to "e8" with promotion Queen. Only a pawn's word is cut, so a
    // trailing letter after a piece move fails the square test below.
    if (rest > 0 && piece == Pawn && pieceOfLetter(at[rest - 1]) && at[rest - 1] != 'K') {
        promotion = pieceOfLetter(at[--rest]);
        if (rest > 0 && at[rest - 1] == '=') rest--;
    }
    if (rest < 2) return false;
    const int toFile = at[rest - 2] - 'a', toRank = at[rest - 1] - '1';
    if (toFile < 0 || toFile > 7 || toRank < 0 || toRank > 7) return false;
    int fromFile = -1, fromRank = -1;
    // What stands before the destination narrows the origin: "Rae1" leaves "a", "Qh4e1" leaves
    // "h4". A second file or a second rank is refused.
    for (size_t i = 0; i + 2 < rest; i++) {
        const char c = at[i];
        if (c == 'x' || c == ':') continue;
        if (c >= 'a' && c <= 'h' && fromFile < 0) fromFile = c - 'a';
        else if (c >= '1' && c <= '8' && fromRank < 0) fromRank = c - '1';
        else return false;
    }

    const int us = sideToMove(pos), to = makeSquare(toFile, toRank);
    int matches = 0;
    for (int i = 0; i < count; i++) {
        const Move m = list[i];
        const int from = moveFrom(m);
        if (moveTo(m) != to || moveKind(m) == Castling || kindOn(pos, us, from) != piece) continue;
        if ((fromFile >= 0 && fileOf(from) != fromFile) || (fromRank >= 0 && rankOf(from) != fromRank))
            continue;
        // A pawn's capture always names the file it leaves: "d5" is never cxd5.
        if (piece == Pawn && fileOf(from) != toFile && fromFile < 0) continue;
        // A promotion must be spelled out: a bare "e8" has promotion 0 and matches none of the
        // four promoting moves.
        if ((isPromotion(m) ? promotionPiece(moveKind(m)) : 0) != promotion) continue;
        move = m;
        matches++;
    }
    // With knights on b1 and f3 both able to reach d2, "Nd2" matches twice and is refused, "Nbd2"
    // once. After a false result move may hold one of the candidates, so it must not be used.
    return matches == 1;
}

BookLineKind readBookLine(const char* text, BookLine& line, std::string& why) {
    std::string body = text;
    const size_t semicolon = body.find(';');
    if (semicolon != std::string::npos) body.resize(semicolon);
    size_t first = 0;
    while (first < body.size() && isBlank(body[first])) first++;
    // A line with only a name after its semicolon is empty here and is skipped too.
    if (first == body.size() || body[first] == '#') return BookLineKind::Skip;
    body = body.substr(first);
    while (!body.empty() && isBlank(body.back())) body.pop_back();

    line.count = 0;
    // A slash separates a FEN's ranks and occurs in no move, so one is enough to tell the two
    // forms apart.
    if (body.find('/') != std::string::npos) {
        if (body.size() > size_t(FenTextLimit)) {
            why = "the FEN is too long";
            return BookLineKind::Bad;
        }
        const int error = readFen(line.start, body.c_str());
        if (error != 0) {
            why = std::string("the FEN is refused: ") + fenErrorText(error);
            return BookLineKind::Bad;
        }
        return BookLineKind::Line;
    }

    readFen(line.start, StartFen);
    // Two slots serve the whole line: each move is made from one into the other, then at flips.
    Position positions[2] = {line.start, {}};
    int at = 0;
    char reason[80];
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && isBlank(body[i])) i++;
        size_t end = i;
        while (end < body.size() && !isBlank(body[end])) end++;
        std::string word = body.substr(i, end - i);
        i = end;
        // Move numbers: "12." and "12..." alone, or stuck to the move ("12.e4").
        size_t digits = 0;
        while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') digits++;
        size_t dots = digits;
        while (dots < word.size() && word[dots] == '.') dots++;
        // "12.e4" becomes "e4" and "12..." becomes empty. Digits without a dot stay, or "0-0"
        // would lose its start.
        if (digits > 0 && dots > digits) word = word.substr(dots);
        if (word.empty()) continue;
        Move move;
        if (!readBookMove(positions[at], word.c_str(), move)) {
            std::snprintf(reason, sizeof reason, "\"%.40s\" is no legal move here", word.c_str());
            why = reason;
            return BookLineKind::Bad;
        }
        if (line.count == MaxBookMoves) {
            std::snprintf(reason, sizeof reason, "more than %d moves", MaxBookMoves);
            why = reason;
            return BookLineKind::Bad;
        }
        line.moves[line.count++] = move;
        makeMove(positions[at], positions[at ^ 1], move);
        // The parent's slot is overwritten by the next move, so no link to it may remain.
        positions[at ^ 1].prev = nullptr;
        at ^= 1;
    }
    if (line.count == 0) {
        why = "no moves and no FEN";
        return BookLineKind::Bad;
    }
    return BookLineKind::Line;
}

bool readBook(const char* path, std::vector<BookLine>& lines, std::string& error) {
    FILE* file = std::fopen(path, "r");
    if (!file) {
        error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    lines.clear();
    std::string text;
    int number = 0;
    bool ok = true;
    for (int c = 0; ok && c != EOF;) {
        text.clear();
        while ((c = std::fgetc(file)) != EOF && c != '\n') text += char(c);
        // A last line without a newline is still read, while a final newline adds no empty line.
        if (c == EOF && text.empty()) break;
        number++;
        BookLine line;
        std::string why;
        switch (readBookLine(text.c_str(), line, why)) {
        case BookLineKind::Line: lines.push_back(line); break;
        case BookLineKind::Skip: break;
        case BookLineKind::Bad:
            error = std::string(path) + ":" + std::to_string(number) + ": " + why;
            ok = false;
            break;
        }
    }
    // fgetc returns EOF for a read error as well as at the end; only ferror tells them apart.
    if (ok && std::ferror(file)) {
        error = std::string("cannot read ") + path;
        ok = false;
    }
    std::fclose(file);
    if (ok && lines.empty()) {
        error = std::string(path) + " holds no opening";
        ok = false;
    }
    return ok;
}
