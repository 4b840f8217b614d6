// Pseudo-legal move generators, one per piece kind and move class.
//
// Every generator writes the moves of one colour from the start of a caller-supplied list (room
// for MaxMoves words) and returns how many it wrote. Pieces come in ascending square order and,
// for each piece, targets ascend; a slider's targets come line by line (Diagonal, AntiDiagonal,
// File, Rank as far as the piece uses them), each line ascending. Only castling looks at attacked
// squares: the caller makes each move and drops it when the mover's king is left attacked.
#pragma once

#include <bit>
#include <initializer_list>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/move.h"
#include "board/position.h"

// Pawns on their seventh rank stepping to an empty last-rank square: =Q, =N, =R, =B per pawn.
int genPushPromotions(const Position& pos, int colour, Move* list);
// A castling move that the rights and the board allow, but for attacks: the move and the squares
// its king stands on, crosses and reaches, which no enemy man may attack.
struct CastlingOption {
    Move move;
    Bitboard kingPath;
};

// colour's castling moves, short then long, whose rights stand, with every square king and rook
// cross or land on empty but for the two of them, into options (room for 2); returns how many.
// colour must be White or Black.
//
// Standard chess: e1g1 and e1c1 (e8g8, e8c8), the rights on the king's and the corners' squares.
// Chess960 (board/castling.h): the castling rooks that castlingRooks finds, each move written king
// takes own rook; and a long castling whose b-file rook covers the king's end square from an enemy
// rook or queen on the a-file is no option, since the king would stand in check on it.
//
// The game is a template argument for a caller that knows it for a whole tree (perft), so that the
// standard game's tests stay as few as they were; castlingOptions asks the record.
template <bool Chess960>
inline int castlingOptionsIn(const Position& pos, int colour, CastlingOption* options) {
    const Bitboard occ = occupancy(pos);
    const Bitboard king = pos.pieces[colour][King], rooks = pos.pieces[colour][Rook];
    int n = 0;
    if constexpr (Chess960) {
        const Bitboard castlers = castlingRooks(pos, colour);
        if (!castlers) return 0;
        const int from = bitscan(king), base = from & 56;
        const Bitboard enemyLines = pos.pieces[colour ^ 1][Rook] | pos.pieces[colour ^ 1][Queen];
        for (const Bitboard wing : {shortSide(castlers, king), longSide(castlers, king)}) {
            if (!wing) continue;
            const int rook = bitscan(wing);
            const CastlingPath& path = CastlingPaths.path[from & 7][rook & 7];
            if ((occ & (path.empty << base)) || ((path.shield << base) & enemyLines)) continue;
            options[n++] = {makeMoveWord(from, rook, Castling), path.king << base};
        }
        return n;
    }
    const int base = colour == White ? A1 : A8;  // a1 or a8; the king's home is base + 4
    // The mask implies king and rook at home; checking them as well keeps a bad mask harmless.
    if (!(king & bit(base + 4))) return 0;
    if (!(pos.rights & (bit(base + 4) | bit(base + 7))) && !(occ & (bit(base + 5) | bit(base + 6)))
        && (rooks & bit(base + 7)))
        options[n++] = {colour == White ? WhiteShortCastle : BlackShortCastle,
                        bit(base + 4) | bit(base + 5) | bit(base + 6)};
    if (!(pos.rights & (bit(base) | bit(base + 4))) && !(occ & (bit(base + 1) | bit(base + 2) | bit(base + 3)))
        && (rooks & bit(base)))
        options[n++] = {colour == White ? WhiteLongCastle : BlackLongCastle,
                        bit(base + 2) | bit(base + 3) | bit(base + 4)};
    return n;
}

int chess960CastlingOptions(const Position& pos, int colour, CastlingOption* options);

inline int castlingOptions(const Position& pos, int colour, CastlingOption* options) {
    if (pos.chess960) [[unlikely]]
        return chess960CastlingOptions(pos, colour, options);
    return castlingOptionsIn<false>(pos, colour, options);
}

// Short castling, then long: castlingOptions whose king paths no enemy man attacks.
int genCastling(const Position& pos, int colour, Move* list);
// Pawn captures (towards the a-file first, then towards the h-file) onto enemy pieces or the
// en-passant square; a capture onto the last rank gives the four promotions.
int genPawnCaptures(const Position& pos, int colour, Move* list);
// Single steps of pawns not on their seventh rank.
int genPawnPushes(const Position& pos, int colour, Move* list);
// Double steps from the second rank over two empty squares, kind DoublePush.
int genDoublePushes(const Position& pos, int colour, Move* list);

// Piece moves onto any square without an own piece.
int genKnightMoves(const Position& pos, int colour, Move* list);
int genBishopMoves(const Position& pos, int colour, Move* list);
int genRookMoves(const Position& pos, int colour, Move* list);
int genQueenMoves(const Position& pos, int colour, Move* list);
int genKingMoves(const Position& pos, int colour, Move* list);  // no castling

// Piece moves onto empty squares only (the quiet stage of the picker).
int genKnightQuiets(const Position& pos, int colour, Move* list);
int genBishopQuiets(const Position& pos, int colour, Move* list);
int genRookQuiets(const Position& pos, int colour, Move* list);
int genQueenQuiets(const Position& pos, int colour, Move* list);
int genKingQuiets(const Position& pos, int colour, Move* list);

// The moves of the generators Gens for the side to move, one generator's after another's.
template <auto... Gens>
inline int genInOrder(const Position& pos, Move* list) {
    const int us = sideToMove(pos);
    int n = 0;
    ((n += Gens(pos, us, list + n)), ...);
    return n;
}

// Every pseudo-legal move of the side to move, under-promotions included: push promotions,
// castling, pawn captures, pawn steps, knights, bishops, rooks, queens, king, double steps.
int genAllMoves(const Position& pos, Move* list);

// The quiet moves of the side to move, in the order the picker's quiet stage takes them:
// castling, pawn steps, knights, bishops, rooks, queens, king onto empty squares, double steps.
int genQuiets(const Position& pos, Move* list);

// Building blocks shared with the tactical generators.

constexpr Bitboard LastRanks = Rank1Bits | Rank8Bits;

// Destinations of a colour's pawn captures in one of its two directions: direction 0 goes towards
// the a-file (white +7, black -9), direction 1 towards the h-file (white +9, black -7). The
// from-square of a destination is to - pawnCaptureDelta(colour, direction).
inline Bitboard pawnCaptureTargets(Bitboard pawns, int colour, int direction) {
    if (colour == White) return direction == 0 ? (pawns << 7) & NotFileH : (pawns << 9) & NotFileA;
    return direction == 0 ? (pawns >> 9) & NotFileH : (pawns >> 7) & NotFileA;
}
inline int pawnCaptureDelta(int colour, int direction) {
    static constexpr int delta[2][2] = {{7, 9}, {-9, -7}};
    return delta[colour][direction];
}

// Appends a move from to - delta for every destination, ascending; an en-passant destination gets
// kind EnPassant. Destinations must avoid the last ranks.
inline int emitPawnMoves(Bitboard dests, int delta, Bitboard ep, Move* list, int n) {
    while (dests) {
        int to = popLowest(dests);
        list[n++] = makeMoveWord(to - delta, to) | Move((ep >> to) & 1) << 13;
    }
    return n;
}

// Appends the queen promotion (and with `all` the knight, rook and bishop ones as well) for every
// destination, ascending, the from-square being to - delta.
inline int emitPromotions(Bitboard dests, int delta, bool all, Move* list, int n) {
    while (dests) {
        int to = popLowest(dests);
        Move m = makeMoveWord(to - delta, to);
        list[n++] = m | Move(PromoQueen) << 12;
        if (all) {
            list[n++] = m | Move(PromoKnight) << 12;
            list[n++] = m | Move(PromoRook) << 12;
            list[n++] = m | Move(PromoBishop) << 12;
        }
    }
    return n;
}

// Pawn moves of one step pattern in ascending destination order: rank-1 promotions, ordinary
// destinations (en passant marked), rank-8 promotions. Only one of the two ranks can occur for a
// colour, so this is plain ascending order.
inline int emitPawnTargets(Bitboard dests, int delta, Bitboard ep, bool allPromotions, Move* list, int n) {
    n = emitPromotions(dests & Rank1Bits, delta, allPromotions, list, n);
    n = emitPawnMoves(dests & ~LastRanks, delta, ep, list, n);
    return emitPromotions(dests & Rank8Bits, delta, allPromotions, list, n);
}

// Appends from -> every square reached along one line kind that lies in `allowed`, ascending:
// the set form of the line lookup holds exactly the squares of its list.
inline int lineMoves(int kind, int from, Bitboard occ, Bitboard allowed, Move* list, int n) {
    const Move base = Move(from) << 6;
    for (Bitboard targets = lineAttacks(kind, from, occ) & allowed; targets;)
        list[n++] = base | Move(popLowest(targets));
    return n;
}

// Appends from -> every enemy man the slider takes along one line kind, ascending: only the two
// blockers of the line's attack set can be enemies. No loop: a slot is written for each blocker
// and kept when it is an enemy.
inline int lineCaptures(int kind, int from, Bitboard occ, Bitboard enemy, Move* list, int n) {
    Bitboard targets = lineAttacks(kind, from, occ) & enemy;
    const Move base = Move(from) << 6;
    list[n] = base | Move(std::countr_zero(targets) & 63);
    n += int(targets != 0);
    targets &= targets - 1;
    list[n] = base | Move(std::countr_zero(targets) & 63);
    return n + int(targets != 0);
}
