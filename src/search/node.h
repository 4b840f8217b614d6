// Rules every search node shares: depth units and the score scale, the input and clock poll,
// the make-and-test step, repetition, mate scores in the table, killers, history and the line
// a node hands up.
#pragma once

#include <cassert>

#include "board/attacks.h"
#include "board/check.h"
#include "board/move.h"
#include "board/position.h"
#include "eval/eval_cache.h"
#include "eval/pawn_table.h"
#include "movegen/makemove.h"
#include "search/state.h"
#include "search/tt.h"

// Depth is counted in half-plies; extensions add one half-ply. A node with depth 1 or less is a
// quiescence node.
constexpr int OnePly = 2;
constexpr int HorizonDepth = 1;

// Scores are centipawns from the side to move's view. ply - MateScore is being mated at distance
// ply, MateScore - ply mating.
constexpr int MateScore = 32000;
constexpr int Infinite = 32001;      // beyond any reachable score: the root window
constexpr int MateBound = 31799;     // |score| above: stored with the ply adjustment
constexpr int MateReported = 31800;  // |score| above: treated and reported as a mate

// Input and clock are polled every PollInterval nodes; a search against the clock also reads the
// clock every FineTimeInterval nodes, since polls can be tens of milliseconds apart, and one with
// a node limit tests it every NodeLimitInterval nodes.
constexpr uint32_t PollInterval = 1 << 16;
constexpr uint32_t FineTimeInterval = 1 << 10;
constexpr uint32_t NodeLimitInterval = 1 << 6;

// The mask of PollCounter whose zero means a poll, for a search with or without the fine clock
// and a node limit.
inline uint32_t pollMask(bool fineTime, bool nodeLimit) {
    return (nodeLimit ? NodeLimitInterval : fineTime ? FineTimeInterval : PollInterval) - 1;
}

// Counts the node for the poll and, at the poll interval, lets the command loop read input and
// checks the clock. True when the node must return 0 at once.
bool pollStops();

// The opponent of the side to move in pos is not in check there, so after move only the piece
// that moved (from its new square) or a line opened through its from-square can check it. False
// when neither can; en passant, castling and promotions are always left to the attack test.
inline bool mayGiveCheck(const Position& pos, Move move, int moved) {
    if (moveKind(move) >= EnPassant) return true;
    const int us = sideToMove(pos);
    const int enemyKing = kingSquare(pos, us ^ 1);
    if (QueenLines[enemyKing] & bit(moveFrom(move))) return true;
    // The squares from which a piece of each kind would attack the king, looked up without a
    // branch on the kind (a king gives no check by itself).
    const Bitboard reach[NoPiece] = {0,
                                     pawnAttacks(us ^ 1, pos.pieces[us ^ 1][King]),
                                     KnightAttacks[enemyKing],
                                     DiagonalLines[enemyKing],
                                     OrthogonalLines[enemyKing],
                                     QueenLines[enemyKing],
                                     0};
    return (reach[moved] & bit(moveTo(move))) != 0;
}

// Makes move into child and tests it: false when it leaves the mover's own king attacked (the
// child is then unusable). A legal move counts as a node; the child gets its check flag and
// starts out unreduced.
//
// Every record the search holds has a true check flag, so a move made out of check by a piece off
// its own king's lines (not the king, not an en-passant capture, which takes a second pawn off a
// line) cannot leave that king attacked, and needs no attack test.
inline bool makeSearchMove(const Position& pos, Position& child, Move move) {
    makeMove(pos, child, move);
    // The child's first acts are to probe the table and to evaluate: its bucket, evaluation
    // cache entry and pawn entry are asked for now, while the move is tested, so that memory is
    // read beside the work rather than before it.
    prefetchBucket(TT, child.key);
    __builtin_prefetch(&EvalCache[child.key & EvalCacheMask]);
    __builtin_prefetch(&PawnTable[child.pawnkey & PawnTableMask]);
    const int mover = sideToMove(pos);
    const bool mayExposeKing = pos.incheck || child.moved == King || moveKind(move) == EnPassant
                            || (QueenLines[kingSquare(pos, mover)] & bit(moveFrom(move)));
    assert(mayExposeKing || !kingAttacked(child, mover));
    if (mayExposeKing && kingAttacked(child, mover)) return false;
    Search.NodeCount++;
    child.incheck = mayGiveCheck(pos, move, child.moved) ? kingAttacked(child, sideToMove(child)) : 0;
    assert(child.incheck == kingAttacked(child, sideToMove(child)));
    child.reduced = 0;
    return true;
}

// A move repeats a position when the same key stands 2, 4, 6, ... records back; the walk ends at
// a record reached by a null move, or the game's first record, and goes back this far at most.
constexpr int RepetitionLookBack = 40;

inline bool isRepetition(const Position& child) {
    const Position* p = &child;
    for (int d = 1; d <= RepetitionLookBack; d++) {
        p = p->prev;
        if (!p || p->last == NullMove) return false;
        if (!(d & 1) && p->key == child.key) return true;
    }
    return false;
}

// Table scores count mate distances from the stored node, not from the root.
inline int scoreToTable(int score, int ply) {
    return score > MateBound ? score + ply : score < -MateBound ? score - ply : score;
}
inline int scoreFromTable(int score, int ply) {
    return score > MateBound ? score - ply : score < -MateBound ? score + ply : score;
}

// True when the move takes an enemy piece, captures en passant or promotes to a queen: the
// moves that are never pruned, reduced or remembered as killers.
inline bool isTactical(const Position& pos, Move m) {
    const int kind = moveKind(m);
    return kind == EnPassant || kind == PromoQueen || (pos.pieces[sideToMove(pos) ^ 1][0] & bit(moveTo(m)));
}

// Squares where a pawn of the side to move arrives passed: on the far half of the board, not in
// front of an enemy pawn and not on a square an enemy pawn could capture on while advancing.
Bitboard passedPushBoard(const Position& pos);

// Late-move reductions: ReductionTable[i] = 3 * log10(i) (entry 0 = 0) for the i-th late move,
// later moves reading the last entry. Filled at start-up.
constexpr int ReductionEntries = 256;
extern double ReductionTable[ReductionEntries];
void initReductionTable();

inline double lateMoveReduction(int lateCount) {
    return ReductionTable[lateCount < ReductionEntries - 1 ? lateCount : ReductionEntries - 1];
}

// The quiet moves a node has tried, in order, and what a fail high by one of them leaves for the
// history update once the node is done.
struct QuietMove {
    int kind, from, to;
};
struct QuietMoves {
    QuietMove list[MaxMoves];
    int count = 0;
    int cutIndex = -1;  // entry of the cut-off move; -1 when it is not the last one listed
    bool cut = false;   // a quiet move failed high
};

inline void addQuiet(QuietMoves& quiets, int kind, Move m) {
    quiets.list[quiets.count++] = {kind, moveFrom(m), moveTo(m)};
}

// The bookkeeping of a fail high by move m: a quiet move becomes the first quiet killer of the
// ply and leaves the history update to the node's end; a quiet evasion (in check, not tactical)
// becomes the first evasion killer. tactical is the node's own classification of m.
void recordFailHigh(const Position& pos, Move m, bool tactical, int ply, QuietMoves& quiets);

// After a quiet fail high: the cut-off move's good counter and the other quiet moves' bad
// counters grow by the depth in whole plies; an entry whose counts pass HistoryLimit
// is halved.
constexpr uint64_t HistoryLimit = 150;
void updateHistory(int side, const QuietMoves& quiets, int depth);

// Fills pv with move followed by the child's line (at most MaxPv - 1 moves, 0-terminated).
inline void copyPv(Move* pv, Move move, const Move* childPv) {
    pv[0] = move;
    int i = 0;
    for (; i < MaxPv - 2 && childPv[i]; i++) pv[i + 1] = childPv[i];
    pv[i + 1] = 0;
}
