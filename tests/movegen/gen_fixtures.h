// Shared helpers of the generator tests: positions from FEN, move lists as text, legality by
// make-move, a walk over the legal game tree and the colour mirror of a position.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "movegen/attacks.h"
#include "movegen/check.h"
#include "movegen/makemove.h"

namespace genfix {

inline void initTables() {
    static const bool done = [] {
        initAttacks();
        initKeys();
        return true;
    }();
    (void)done;
}

inline Position fenPosition(const char* fen) {
    initTables();
    Position pos{};
    EXPECT_EQ(readFen(pos, fen), 0) << fen;
    return pos;
}

inline int squareOf(const char* text) { return makeSquare(text[0] - 'a', text[1] - '1'); }

// "e2e4" with an optional kind: the move word.
inline Move word(const char* text, int kind = Ordinary) {
    return makeMoveWord(squareOf(text), squareOf(text + 2), kind);
}

inline std::string moveString(Move move) {
    char text[6];
    moveText(move, text);
    return text;
}

// The moves in list order, separated by single blanks.
inline std::string movesText(const Move* list, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        if (i) text += ' ';
        text += moveString(list[i]);
    }
    return text;
}
inline std::string movesText(const std::vector<Move>& moves) {
    return movesText(moves.data(), int(moves.size()));
}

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
    makeMove(pos, child, move);
    return !kingAttacked(child, sideToMove(pos));
}

inline std::vector<Move> legalOnly(const Position& pos, const std::vector<Move>& moves) {
    std::vector<Move> legal;
    for (Move m : moves)
        if (isLegal(pos, m)) legal.push_back(m);
    return legal;
}

// The legal child of a move, with its check flag set as the search sets it.
inline Position childOf(const Position& pos, Move move) {
    Position child;
    makeMove(pos, child, move);
    child.incheck = kingAttacked(child, sideToMove(child));
    return child;
}

// Calls visit(position, ply) for every node of the legal tree down to `depth` plies, root
// included. Moves come from the given all-moves generator.
template <class Visit>
void walkTree(const Position& pos, int depth, Generator allMoves, Visit&& visit, int ply = 0) {
    visit(pos, ply);
    if (depth == 0) return;
    Move list[MaxMoves];
    int count = allMoves(pos, list);
    for (int i = 0; i < count; i++) {
        if (!isLegal(pos, list[i])) continue;
        Position child = childOf(pos, list[i]);
        walkTree(child, depth - 1, allMoves, visit, ply + 1);
    }
}

inline int mirrorSquare(int sq) { return sq ^ 56; }
inline Move mirrorMove(Move m) {
    return m ? makeMoveWord(mirrorSquare(moveFrom(m)), mirrorSquare(moveTo(m)), moveKind(m)) : 0;
}
inline std::vector<Move> mirrorMoves(const std::vector<Move>& moves) {
    std::vector<Move> out;
    for (Move m : moves) out.push_back(mirrorMove(m));
    return out;
}

// The same position with the colours swapped and the board turned upside down (keys are not
// recomputed: the generators do not read them).
inline Position mirrored(const Position& pos) {
    Position m = pos;
    for (int c = White; c <= Black; c++)
        for (int k = Occupied; k <= King; k++)
            m.pieces[c ^ 1][k] = __builtin_bswap64(pos.pieces[c][k]);
    m.ctm = pos.ctm + 1;
    m.rights = __builtin_bswap64(pos.rights);
    m.ep = __builtin_bswap64(pos.ep);
    m.last = mirrorMove(pos.last);
    return m;
}

// The classic perft positions: start, Kiwipete, an endgame with en passant and rook checks,
// promotions and castling under attack, a promotion-heavy middlegame, a quiet middlegame.
struct TreeCase {
    const char* name;
    const char* fen;
    int depth;  // the depth the property walks use
};
inline constexpr TreeCase ClassicTrees[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3},
    {"rook_endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"middlegame", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    {"quiet", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3},
};

}  // namespace genfix
