/*
 * Generates moves for one side, a kind at a time, from bitboards. Each generator writes its moves
 * from the start of the given list and returns their count, without checking the list's size, so
 * the caller must provide enough room. The piece generators share leaperMoves and sliderMoves and
 * differ in the squares they allow: all but the side's own pieces for full move lists, empty
 * squares for quiet ones. genAllMoves and genQuiets combine the kinds through genInOrder, with the
 * kinds divided so that pushes and promotions do not overlap.
 */
#include "movegen/generate.h"

#include "board/attacks.h"
#include "board/check.h"
#include "frame/error.h"

// Straight promotions only. Pawns on their seventh rank are handled here and masked out of
// genPawnPushes, so no push is listed twice.
int genPushPromotions(const Position& pos, int colour, Move* list) {
    Bitboard empty = ~occupancy(pos);
    Bitboard dests = pawnStep(pos.pieces[colour][Pawn] & RelativeRank[7][colour], colour) & empty;
    // The delta is destination minus origin: a step forward is +8 for white and -8 for black.
    return emitPromotions(dests, colour == White ? 8 : -8, true, list, 0);
}

// Out of line: the search's generators, inlining castlingOptions, stay as small as they were.
int chess960CastlingOptions(const Position& pos, int colour, CastlingOption* options) {
    return castlingOptionsIn<true>(pos, colour, options);
}

int genCastling(const Position& pos, int colour, Move* list) {
    // Checked first, because colour ^ 1 and the lookups below make sense only for the two real
    // colours.
    if (colour != White && colour != Black) internalError("castling asked for a colour that is none");
    CastlingOption options[2];
    const int count = castlingOptions(pos, colour, options);
    if (count == 0) return 0;  // spare the attack map in most positions
    const Bitboard attacked = attacksOf(pos, colour ^ 1);
    int n = 0;
    // A single attacked square on the king's path rules the option out; the other option is judged
    // on its own.
    for (int i = 0; i < count; i++)
        if (!(attacked & options[i].kingPath)) list[n++] = options[i].move;
    return n;
}

int genPawnCaptures(const Position& pos, int colour, Move* list) {
    Bitboard pawns = pos.pieces[colour][Pawn];
    // The en passant square holds no enemy piece, so it has to be added to the targets. pos.ep is
    // itself a bitboard, and an empty one adds nothing.
    Bitboard targets = pos.pieces[colour ^ 1][0] | pos.ep;
    int n = 0;
    // All captures in one direction come before those in the other. Pawns on the seventh rank are
    // not masked out, so their captures pass through here too.
    for (int dir = 0; dir < 2; dir++)
        n = emitPawnTargets(pawnCaptureTargets(pawns, colour, dir) & targets, pawnCaptureDelta(colour, dir),
                            pos.ep, true, list, n);
    return n;
}

int genPawnPushes(const Position& pos, int colour, Move* list) {
    Bitboard pawns = pos.pieces[colour][Pawn] & ~RelativeRank[7][colour];
    Bitboard dests = pawnStep(pawns, colour) & ~occupancy(pos);
    return emitPawnMoves(dests, colour == White ? 8 : -8, 0, list, 0);
}

int genDoublePushes(const Position& pos, int colour, Move* list) {
    Bitboard empty = ~occupancy(pos);
    // Both steps are masked with the empty squares: a pawn blocked directly in front drops out
    // here and cannot jump over the piece.
    Bitboard once = pawnStep(pos.pieces[colour][Pawn] & RelativeRank[2][colour], colour) & empty;
    Bitboard dests = pawnStep(once, colour) & empty;
    int delta = colour == White ? 16 : -16;
    int n = 0;
    while (dests) {
        int to = popLowest(dests);
        // The origin is recovered from the target: to 28 with delta 16 gives 12 for white, to 36
        // with delta -16 gives 52 for black.
        list[n++] = makeMoveWord(to - delta, to, DoublePush);
    }
    return n;
}

// Leaper moves onto `allowed` squares: pieces ascending, targets ascending.
static int leaperMoves(Bitboard pieces, const Bitboard* attacks, Bitboard allowed, Move* list) {
    int n = 0;
    while (pieces) {
        int from = popLowest(pieces);
        Bitboard dests = attacks[from] & allowed;
        while (dests) list[n++] = makeMoveWord(from, popLowest(dests));
    }
    return n;
}

// Slider moves onto `allowed` squares over the line kinds first..last (Diagonal..Rank numbering),
// line by line, each line's squares ascending.
static int sliderMoves(Bitboard pieces, int first, int last, Bitboard occ, Bitboard allowed, Move* list) {
    int n = 0;
    while (pieces) {
        int from = popLowest(pieces);
        // n goes into lineMoves and comes back as the new count, so each line continues the list
        // where the last one stopped. The kinds a piece uses must be consecutive numbers.
        for (int kind = first; kind <= last; kind++) n = lineMoves(kind, from, occ, allowed, list, n);
    }
    return n;
}

int genKnightMoves(const Position& pos, int colour, Move* list) {
    return leaperMoves(pos.pieces[colour][Knight], KnightAttacks, ~pos.pieces[colour][0], list);
}

int genBishopMoves(const Position& pos, int colour, Move* list) {
    return sliderMoves(pos.pieces[colour][Bishop], Diagonal, AntiDiagonal, occupancy(pos),
                       ~pos.pieces[colour][0], list);
}

int genRookMoves(const Position& pos, int colour, Move* list) {
    return sliderMoves(pos.pieces[colour][Rook], File, Rank, occupancy(pos), ~pos.pieces[colour][0], list);
}

int genQueenMoves(const Position& pos, int colour, Move* list) {
    // Diagonal to Rank spans the bishop's and the rook's line kinds, diagonals first.
    return sliderMoves(pos.pieces[colour][Queen], Diagonal, Rank, occupancy(pos), ~pos.pieces[colour][0], list);
}

// Only the side's own pieces are excluded: a step onto an attacked square is listed as well,
// unlike in genCastling, which consults the attack map.
int genKingMoves(const Position& pos, int colour, Move* list) {
    return leaperMoves(pos.pieces[colour][King], KingAttacks, ~pos.pieces[colour][0], list);
}

int genKnightQuiets(const Position& pos, int colour, Move* list) {
    return leaperMoves(pos.pieces[colour][Knight], KnightAttacks, ~occupancy(pos), list);
}

int genBishopQuiets(const Position& pos, int colour, Move* list) {
    Bitboard occ = occupancy(pos);
    // occ both blocks the lines and, inverted, limits the targets to empty squares, so captures
    // are left out.
    return sliderMoves(pos.pieces[colour][Bishop], Diagonal, AntiDiagonal, occ, ~occ, list);
}

int genRookQuiets(const Position& pos, int colour, Move* list) {
    Bitboard occ = occupancy(pos);
    return sliderMoves(pos.pieces[colour][Rook], File, Rank, occ, ~occ, list);
}

int genQueenQuiets(const Position& pos, int colour, Move* list) {
    Bitboard occ = occupancy(pos);
    return sliderMoves(pos.pieces[colour][Queen], Diagonal, Rank, occ, ~occ, list);
}

int genKingQuiets(const Position& pos, int colour, Move* list) {
    return leaperMoves(pos.pieces[colour][King], KingAttacks, ~occupancy(pos), list);
}

// The template arguments set the order of the kinds, so rearranging them changes the order of the
// list.
int genAllMoves(const Position& pos, Move* list) {
    return genInOrder<genPushPromotions, genCastling, genPawnCaptures, genPawnPushes, genKnightMoves,
                      genBishopMoves, genRookMoves, genQueenMoves, genKingMoves, genDoublePushes>(pos, list);
}

// Leaves out pawn captures and all promotions, straight ones included, and takes the empty-square
// version of each piece generator; the remaining kinds keep their order from genAllMoves.
int genQuiets(const Position& pos, Move* list) {
    return genInOrder<genCastling, genPawnPushes, genKnightQuiets, genBishopQuiets, genRookQuiets,
                      genQueenQuiets, genKingQuiets, genDoublePushes>(pos, list);
}
