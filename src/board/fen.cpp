#include "board/fen.h"

#include <bit>
#include <cstdio>

#include "board/castling.h"
#include "board/check.h"
#include "board/move.h"
#include "board/phase.h"
#include "board/zobrist.h"
#include "frame/output.h"

namespace {

constexpr Bitboard NoRights = 0xFF000000000000FFULL;  // every square of ranks 1 and 8 marked

inline bool isBlank(char c) { return c == ' '; }

inline const char* skipBlanks(const char* c) {
    while (isBlank(*c)) c++;
    return c;
}

inline const char* skipField(const char* c) {
    while (*c && !isBlank(*c)) c++;
    return c;
}

// Colour and kind of a placement letter; false for any other character.
bool pieceLetter(char c, int& colour, int& kind) {
    for (kind = Pawn; kind <= King; kind++) {
        if (c == WhiteLetters[kind]) {
            colour = White;
            return true;
        }
        if (c == BlackLetters[kind]) {
            colour = Black;
            return true;
        }
    }
    return false;
}

// Placement up to the first blank: eight ranks from the 8th down, separated by "/", each of
// exactly eight squares given by piece letters and the digits 1 to 8. Anything else (a short or
// long rank, a ninth rank, an unknown letter, a 0 or a 9) makes valid false; the men of a
// refused placement are never searched, so they are placed only while they fit the board.
const char* readPlacement(Position& pos, const char* c, bool& valid) {
    int rank = 0, file = 0;
    valid = true;
    for (; *c && !isBlank(*c); c++) {
        int colour, kind;
        if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else if (*c == '/') {
            if (file != 8) valid = false;
            rank++, file = 0;
        } else if (pieceLetter(*c, colour, kind)) {
            if (rank < 8 && file < 8) pos.pieces[colour][kind] |= bit(makeSquare(file, 7 - rank));
            file++;
        } else {
            valid = false;
        }
        if (file > 8 || rank > 7) valid = false;
    }
    if (rank != 7 || file != 8) valid = false;
    for (int colour = 0; colour < 2; colour++) {
        pos.pieces[colour][0] = 0;
        for (int kind = Pawn; kind <= King; kind++) pos.pieces[colour][0] |= pos.pieces[colour][kind];
    }
    return c;
}

// A letter clears the two squares of its king-rook pair; a right whose king or rook is not at
// home is marked gone again.
const char* readCastling(Position& pos, const char* c) {
    for (; *c && !isBlank(*c); c++) {
        switch (*c) {
        case 'K': pos.rights &= ~(bit(E1) | bit(H1)); break;
        case 'Q': pos.rights &= ~(bit(A1) | bit(E1)); break;
        case 'k': pos.rights &= ~(bit(E8) | bit(H8)); break;
        case 'q': pos.rights &= ~(bit(A8) | bit(E8)); break;
        default: break;
        }
    }
    struct Home {
        int colour, kind, sq;
    } const homes[] = {
        {White, King, E1}, {White, Rook, A1}, {White, Rook, H1},
        {Black, King, E8}, {Black, Rook, A8}, {Black, Rook, H8},
    };
    for (const Home& h : homes)
        if (!(pos.pieces[h.colour][h.kind] & bit(h.sq))) pos.rights |= bit(h.sq);
    return c;
}

// The Chess960 reading: Shredder-FEN's file letters ("HAha": the file of each castling rook,
// capitals for white) and X-FEN's KQkq (the outermost rook on that side of the king) mixed freely.
// A letter stands only for a rook of its colour on that colour's first rank, with the king on that
// rank too; a second letter for a side that already has its rook is dropped. The squares of the
// kings and rooks of the rights that stand lose their marks.
const char* readChess960Castling(Position& pos, const char* c) {
    Bitboard castlers[2] = {0, 0};
    for (; *c && !isBlank(*c); c++) {
        const bool white = (*c >= 'A' && *c <= 'Z');
        const int colour = white ? White : Black;
        const char letter = white ? char(*c - 'A' + 'a') : *c;
        const Bitboard rank = white ? Rank1Bits : Rank8Bits;
        const Bitboard king = pos.pieces[colour][King] & rank;
        const Bitboard rooks = pos.pieces[colour][Rook] & rank;
        if (!king) continue;
        Bitboard rook = 0;
        if (letter == 'k') {
            const Bitboard beyond = shortSide(rooks, king);
            if (beyond) rook = bit(63 - std::countl_zero(beyond));
        } else if (letter == 'q') {
            const Bitboard beyond = longSide(rooks, king);
            rook = beyond & -beyond;
        } else if (letter >= 'a' && letter <= 'h') {
            rook = rooks & (FileABits << (letter - 'a'));
        }
        if (!rook) continue;
        const bool shortWing = shortSide(rook, king) != 0;
        if (shortWing ? shortSide(castlers[colour], king) : longSide(castlers[colour], king)) continue;
        castlers[colour] |= rook;
    }
    for (int colour = 0; colour < 2; colour++)
        if (castlers[colour])
            pos.rights &=
                ~(castlers[colour] | (pos.pieces[colour][King] & (colour == White ? Rank1Bits : Rank8Bits)));
    return c;
}

// A refusal reason for a placement the engine cannot search, or None.
FenError checkPlacement(const Position& pos) {
    for (int colour = 0; colour < 2; colour++) {
        const Bitboard* p = pos.pieces[colour];
        if (popcount(p[King]) != 1) return FenError::KingCount;
        if (popcount(p[0]) > 16) return FenError::TooManyMen;
        // A pawn where no pawn can stand is the reason to give, whatever the count says.
        if (p[Pawn] & (Rank1Bits | Rank8Bits)) return FenError::PawnOnBackRank;
        // Every piece beyond the initial set stands for a promoted pawn. This also bounds the
        // number of moves a side can have below the room of a move list.
        auto extra = [](Bitboard b, int initial) { return popcount(b) > initial ? popcount(b) - initial : 0; };
        int promoted = extra(p[Knight], 2) + extra(p[Bishop], 2) + extra(p[Rook], 2) + extra(p[Queen], 1);
        if (popcount(p[Pawn]) + promoted > 8) return FenError::TooManyPromoted;
    }
    return FenError::None;
}

// The en-passant field: kept only where the pawn of the side not to move that made the double
// push stands on its destination with the square it crossed and its origin empty. Then last is
// that push, and ep is set when a pawn of the side to move stands beside the destination.
void readEnPassant(Position& pos, const char* c) {
    if (c[0] < 'a' || c[0] > 'h' || c[1] < '1' || c[1] > '8') return;
    const int sq = makeSquare(c[0] - 'a', c[1] - '1');
    const int us = sideToMove(pos);
    const int them = us ^ 1;
    int from, to;
    if (rankOf(sq) == 2 && us == Black) {
        from = sq - 8, to = sq + 8;
    } else if (rankOf(sq) == 5 && us == White) {
        from = sq + 8, to = sq - 8;
    } else {
        return;
    }
    if (!(pos.pieces[them][Pawn] & bit(to)) || (occupancy(pos) & (bit(sq) | bit(from)))) return;
    pos.last = makeMoveWord(from, to);
    if (pos.pieces[us][Pawn] & neighbourSquares(bit(to))) {
        pos.ep = bit(sq);
        pos.key ^= PieceKeys[1][0][sq];
    }
}

// A counter field: its leading digits, held to [low, FenCounterLimit]; fallback when it does not
// start with a digit (or is missing). Returns where the field ends.
const char* readCounter(const char* c, int low, int fallback, int& value) {
    value = fallback;
    if (*c >= '0' && *c <= '9') {
        int n = 0;
        for (; *c >= '0' && *c <= '9'; c++)
            if (n <= FenCounterLimit) n = n * 10 + (*c - '0');
        value = n < low ? low : n > FenCounterLimit ? FenCounterLimit : n;
    }
    return skipField(c);
}

// Letter of the piece on sq, testing pawn to king, white before black; 0 for an empty square.
char pieceLetterOn(const Position& pos, int sq) {
    int kind = kindOn(pos, White, sq);
    if (kind != NoPiece) return WhiteLetters[kind];
    kind = kindOn(pos, Black, sq);
    return kind != NoPiece ? BlackLetters[kind] : 0;
}

}  // namespace

int readFen(Position& pos, const char* text, bool chess960) {
    if (text == nullptr || text[0] == 0) text = StartFen;
    char buf[FenTextLimit + 1];
    int length = 0;
    while (length < FenTextLimit && text[length]) buf[length] = text[length], length++;
    buf[length] = 0;

    // Build a fresh record, so that a refused text leaves pos as it was.
    Position p{};
    p.rights = NoRights;
    p.chess960 = chess960;

    bool placementValid;
    const char* c = readPlacement(p, buf, placementValid);
    c = skipBlanks(c);
    if (*c == 'w') {
        p.ctm = 0;
    } else if (*c == 'b') {
        p.ctm = 1;
    } else {
        sendError("Error in ctm for fen \"%s\"\n", buf);
        return int(FenError::BadSideToMove);
    }
    if (!placementValid) return int(FenError::BadPlacement);
    c = skipBlanks(skipField(c));
    c = skipBlanks(chess960 ? readChess960Castling(p, c) : readCastling(p, c));

    const FenError error = checkPlacement(p);
    if (error != FenError::None) return int(error);
    const int us = sideToMove(p);
    if (inCheck(p, us ^ 1)) return int(FenError::OpponentInCheck);
    p.incheck = inCheck(p, us) ? 1 : 0;
    p.key = computeKey(p);
    p.pawnkey = computePawnKey(p);
    readEnPassant(p, c);
    int clock, move;
    c = readCounter(skipBlanks(skipField(c)), 0, 0, clock);
    readCounter(skipBlanks(c), 1, 1, move);
    p.halfmoves = uint16_t(clock);
    p.movenumber = uint16_t(move);
    p.phase = phaseOf(p);
    pos = p;
    return 0;
}

const char* fenErrorText(int error) {
    switch (FenError(error)) {
    case FenError::None: return "none";
    case FenError::KingCount: return "not one king per side";
    case FenError::TooManyMen: return "more than 16 men of one side";
    case FenError::TooManyPromoted: return "more promoted pieces than missing pawns";
    case FenError::PawnOnBackRank: return "pawn on the first or last rank";
    case FenError::OpponentInCheck: return "side not to move in check";
    case FenError::BadSideToMove: return "side to move is neither w nor b";
    case FenError::BadPlacement: return "placement is not eight ranks of eight squares of known letters";
    }
    return "unknown error";
}

namespace {

// The placement field into out; returns its end.
char* writePlacement(const Position& pos, char* out) {
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int sq = makeSquare(file, rank);
            const char letter = pieceLetterOn(pos, sq);
            if (!letter) {
                empty++;
                continue;
            }
            if (empty) *out++ = char('0' + empty), empty = 0;
            *out++ = letter;
        }
        if (empty) *out++ = char('0' + empty);
        if (rank) *out++ = '/';
    }
    return out;
}

}  // namespace

void writeFen(const Position& pos, char* text) {
    char* out = writePlacement(pos, text);
    const char* tail = (pos.ctm & 1) ? " b - -" : " w - -";
    while (*tail) *out++ = *tail++;
    *out = 0;
}

char* writeCastling(const Position& pos, char* out) {
    char* const start = out;
    if (!pos.chess960) {
        if (!(pos.rights & (bit(E1) | bit(H1)))) *out++ = 'K';
        if (!(pos.rights & (bit(E1) | bit(A1)))) *out++ = 'Q';
        if (!(pos.rights & (bit(E8) | bit(H8)))) *out++ = 'k';
        if (!(pos.rights & (bit(E8) | bit(A8)))) *out++ = 'q';
    }
    for (int colour = 0; pos.chess960 && colour < 2; colour++) {
        const Bitboard castlers = castlingRooks(pos, colour);
        const Bitboard king = pos.pieces[colour][King];
        const Bitboard rooks = pos.pieces[colour][Rook] & (colour == White ? Rank1Bits : Rank8Bits);
        const char* letters = colour == White ? "KQA" : "kqa";
        // X-FEN: the outermost rook of its side by K or Q, an inner one by its file.
        if (const Bitboard r = shortSide(castlers, king))
            *out++ = shortSide(rooks, r) ? char(letters[2] + fileOf(bitscan(r))) : letters[0];
        if (const Bitboard r = longSide(castlers, king))
            *out++ = longSide(rooks, r) ? char(letters[2] + fileOf(bitscan(r))) : letters[1];
    }
    if (out == start) *out++ = '-';
    *out = 0;
    return out;
}

void writeFullFen(const Position& pos, char* text) {
    char* out = writePlacement(pos, text);
    *out++ = ' ';
    *out++ = (pos.ctm & 1) ? 'b' : 'w';
    *out++ = ' ';
    out = writeCastling(pos, out);
    *out++ = ' ';
    if (pos.ep) {
        const int sq = bitscan(pos.ep);
        *out++ = char('a' + fileOf(sq));
        *out++ = char('1' + rankOf(sq));
    } else {
        *out++ = '-';
    }
    std::snprintf(out, size_t(FullFenBufferSize - (out - text)), " %d %d", int(pos.halfmoves),
                  int(pos.movenumber));
}
