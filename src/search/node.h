// Rules every search node shares: the score scale, the poll of input and clock, the make-and-test
// step, repetition, the table's mate scores and cut-offs, the move picker's set-up, the
// extensions of each kind of node, killers, history, and the line a node hands up.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "board/attacks.h"
#include "board/check.h"
#include "board/move.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/control.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "search/tunables.h"
#include "search/worker.h"

// Scores are centipawns from the side to move's view. ply - MateScore is being mated at distance
// ply, MateScore - ply mating.
constexpr int MateScore = 32000;
constexpr int Infinite = 32001;      // beyond any reachable score: the root window
constexpr int MateBound = 31799;     // |score| above: stored with the ply adjustment
constexpr int MateReported = 31800;  // |score| above: treated and reported as a mate

// The static evaluations the search works with stay this far inside the mate scores, whatever a
// personality makes of the material, so that no evaluation is taken (or stored) for a mate.
constexpr int MaxStaticEvalCp = 30000;

// The kinds of node the node function is written for: a node on the expected principal
// variation, searched with a full window, and every other node, searched with a zero window.
enum class NodeKind { Pv, NonPv };

// Whether the search the worker serves must unwind: every node returns 0 at once.
inline bool stopped(const Worker& w) { return w.control->stop.load(std::memory_order_relaxed); }

// At a poll of the main worker: the node limit, the command loop (which may set stop or clear
// ponder) and the clock; at a helper's, its node count published for the main worker's sums.
// True when the node must return 0 at once.
bool pollLimits(Worker& w);

// The nodes of the whole search as one worker sees them: its own and every other worker's, as last
// published.
uint64_t searchedNodes(const Worker& w);

// The probes of the Syzygy tables that answered in the whole search, the root's included, as one
// worker sees them (the others' as last published).
uint64_t searchedTbHits(const Worker& w);

// Counts the node for the poll and, at the poll interval, checks input, the clock and the node
// limit. True when the node must return 0 at once.
inline bool pollStops(Worker& w) {
    // One test per node: the mask lets through the input polls, and the clock (and node-limit)
    // polls between them when the search has any.
    if ((++w.pollCounter & w.pollMask) != 0) return false;
    return pollLimits(w);
}

// The network's evaluation of the node at ply (pos): its accumulator brought up to date from the
// nearest ancestor's that is (the root's always is), move by move; king and pawn against king
// still from the bitbase.
int networkStaticEval(Worker& w, const Position& pos, int ply);

// The static evaluation of the node at ply (pos), as every node of the search asks for it: the
// network's when the search has one, else the hand-written evaluation from the ply's running sums
// and the worker's caches; held inside +-MaxStaticEvalCp. The one door through which the search
// evaluates.
inline int staticEval(Worker& w, const Position& pos, int ply) {
    const int v = w.net ? networkStaticEval(w, pos, ply) : evaluate(pos, w.stack[ply].psq, *w.eval, w.caches);
    return v > MaxStaticEvalCp ? MaxStaticEvalCp : v < -MaxStaticEvalCp ? -MaxStaticEvalCp : v;
}

// The fifty-move rule: a position whose clock (half-moves since the last capture or pawn move,
// Position::halfmoves) has reached FiftyMoveHalfMoves is a draw, unless its side to move is
// checkmated: a mate given with the hundredth half-move still wins. GUIs and referees adjudicate
// the draw at once, so the search scores it so, at every node and at the root.
//
// The table and the evaluation cache are keyed without the clock, as in the strong engines. The
// evaluation never reads the clock, so its cache loses nothing; the table does: a score stored
// for a position reached with a low clock is taken for the same position reached with a high one
// (and the other way round), so that a draw by the rule lying within the stored depth can be
// missed, or one seen that is not there. Keying the clock in would give every position as many
// entries as the clocks it is reached with, and cost more than those rare misjudgements.
constexpr int FiftyMoveHalfMoves = 100;

inline bool drawnByClock(const Position& pos) { return pos.halfmoves >= FiftyMoveHalfMoves; }

// The score of a position drawnByClock: 0, or mated at distance ply when in check with no legal
// move.
int clockDrawScore(const Position& pos, int ply);

// Step 1 of every node: the poll; past the deepest ply the tables hold, the static evaluation;
// and the fifty-move rule, before the table, whose entries do not know the clock. True when the
// node must return score at once.
inline bool nodeMustReturn(Worker& w, const Position& pos, int ply, Move* pv, int& score) {
    if (pollStops(w)) {
        score = 0;
        return true;
    }
    if (ply >= MaxPly) {
        pv[0] = 0;
        score = staticEval(w, pos, ply);
        return true;
    }
    if (drawnByClock(pos)) [[unlikely]] {
        pv[0] = 0;
        score = clockDrawScore(pos, ply);
        return true;
    }
    return false;
}

// The score of a node without a legal move: mated in check, stalemate otherwise.
inline int noMoveScore(const Position& pos, int ply) { return pos.incheck ? ply - MateScore : 0; }

// The checks every node makes on its way in and out (live in the checking build): a window in order
// and inside the range of scores a window can have (below), a zero window where the kind says so,
// depth and ply in range, and a returned score inside the mate scores.
//
// A window may lie past the score range: the singular test searches around a stored score less
// a margin, and a stored mate score can be as far out as the table's limit.
constexpr int WindowLimit = HashScoreLimit + SingularMarginMaxCp + 1;

inline void assertNodeEntry(bool zeroWindow, int alpha, int beta, int depth, int ply) {
    assert(-WindowLimit <= alpha && alpha < beta && beta <= WindowLimit);
    assert(!zeroWindow || alpha + 1 == beta);
    assert(depth > -(MaxPly * OnePly) && depth <= INT16_MAX);
    assert(ply >= 0 && ply <= MaxPly);
    (void)zeroWindow, (void)alpha, (void)beta, (void)depth, (void)ply;
}

inline int checkedNodeResult(int score) {
    assert(score >= -MateScore && score <= MateScore);
    return score;
}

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

// The search's one way to make a move, the null move included: makes move from the node at ply
// (pos) into child and tests it: false when it leaves the mover's own king attacked (the child is
// then unusable). A legal move counts as the worker's node; the child gets its check flag (none
// after a null move), and its ply's state follows from the node's: the running sums moved by the
// move (with the network, the men it changed, for the accumulator when it is first asked for), the
// reductions along the line carried over and the child unreduced.
//
// Every record the search holds has a true check flag, so a move made out of check by a piece off
// its own king's lines (not the king, not an en-passant capture, which takes a second pawn off a
// line) cannot leave that king attacked, and needs no attack test.
inline bool makeSearchMove(Worker& w, const Position& pos, Position& child, Move move, int ply) {
    PlyState& next = w.stack[ply + 1];
    next = w.stack[ply];
    next.reduced = 0;
    makeMove(pos, child, move, w.eval->psq, next.psq);
    if (w.net) {
        next.accumulated = false;
        next.change = boardChange(child, move);
    }
    if (move == NullMove) {
        w.nodes++;
        return true;
    }
    // The child's first acts are to probe the table and to evaluate: its bucket, evaluation
    // cache entry and pawn entry are asked for now, while the move is tested, so that memory is
    // read beside the work rather than before it.
    prefetchBucket(w.table, child.key);
    __builtin_prefetch(&w.caches.scores.entries[child.key & EvalCacheMask]);
    __builtin_prefetch(&w.caches.pawns.entries[child.pawnkey & PawnTableMask]);
    const int mover = sideToMove(pos);
    const bool mayExposeKing = pos.incheck || child.moved == King || moveKind(move) == EnPassant
                            || (QueenLines[kingSquare(pos, mover)] & bit(moveFrom(move)));
    assert(mayExposeKing || !kingAttacked(child, mover));
    if (mayExposeKing && kingAttacked(child, mover)) return false;
    w.nodes++;
    // A king that crosses the network's king layout changes every feature of its side's view:
    // those sums are made afresh at once, where the child's position is at hand.
    if (w.net && next.change.kingFrom != 64 && kingLayoutChanged(*w.net, next.change, mover)) {
        refreshAccumulator(*w.net, child, w.accumulators[ply + 1]);
        next.accumulated = true;
    }
    child.incheck = mayGiveCheck(pos, move, child.moved) ? kingAttacked(child, sideToMove(child)) : 0;
    assert(child.incheck == kingAttacked(child, sideToMove(child)));
    assert(next.psq == psqSum(child, *w.eval));
    return true;
}

// A move repeats a position when the same key stands 2, 4, 6, ... records back (at most
// RepetitionLookBackPlies); the walk ends at a record reached by a null move, or the game's first.
inline bool isRepetition(const Position& child) {
    static_assert(RepetitionLookBackPlies % 2 == 0);
    // Two records a step: only the side to move's own records (2, 4, 6, ... back) can repeat it,
    // but every record ends the walk when it was reached by a null move.
    const Position* p = &child;
    for (int d = 2; d <= RepetitionLookBackPlies; d += 2) {
        p = p->prev;
        if (!p || p->last == NullMove) return false;
        p = p->prev;
        if (!p || p->last == NullMove) return false;
        if (p->key == child.key) return true;
    }
    return false;
}

// The tablebases' band of scores (search/tablebase.h) lies above every static evaluation (with
// the largest margin the search adds to one) and below the mate scores: a mate outranks a table's
// win, a table's win any evaluation.
static_assert(MaxStaticEvalCp + FutilityMarginCp[13] < TablebaseScoreFloor);
static_assert(TablebaseWinScore < MateBound);

// Table scores count mate distances from the stored node, not from the root, and so do the
// tablebases' wins and losses where tables are in use (tablebaseFloor is then the floor of their
// band; NoTablebaseScoreFloor leaves every other score as it is).
inline bool countsFromNode(int score, int tablebaseFloor) {
    const int size = score < 0 ? -score : score;
    return size > MateBound || (size > tablebaseFloor && size <= TablebaseWinScore);
}
inline int scoreToTable(int score, int ply, int tablebaseFloor = NoTablebaseScoreFloor) {
    return !countsFromNode(score, tablebaseFloor) ? score : score > 0 ? score + ply : score - ply;
}
inline int scoreFromTable(int score, int ply, int tablebaseFloor = NoTablebaseScoreFloor) {
    return !countsFromNode(score, tablebaseFloor) ? score : score > 0 ? score - ply : score + ply;
}

// The cut-off a zero-window node takes from the table: a stored bound at least depth deep that
// decides the window (alpha, beta). True with the score, adjusted for the node's ply.
inline bool tableDecides(const TableEntry& e, int depth, int alpha, int beta, int ply, int& score,
                         int tablebaseFloor = NoTablebaseScoreFloor) {
    if (e.depth < depth) return false;
    score = scoreFromTable(e.score, ply, tablebaseFloor);
    return ((e.bound & BoundLower) && score >= beta) || ((e.bound & BoundUpper) && score <= alpha);
}

// Sets up a node's picker: in check every evasion, with the evasion killers of the ply; otherwise
// the moves of mode (PickAll, PickCaptures or PickCapturesChecks) with the killers given (the
// quiet killers of the ply in the main search, none in quiescence). The hash move comes first.
inline void startPicker(Worker& w, const Position& pos, MovePicker& picker, int mode, Move hashMove,
                        Move killer1, Move killer2, int ply) {
    if (pos.incheck)
        pickerInit(pos, picker, PickEvasions, hashMove, w.evasionKillers.first[ply],
                   w.evasionKillers.second[ply], w.history);
    else pickerInit(pos, picker, mode, hashMove, killer1, killer2, w.history);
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

// How much deeper a move is searched, and whether it is protected from pruning and reduction.
// The rules of the three kinds of node, side by side:
//
//   node           gives check   passed-pawn push   capture, see >= 0, of a piece   singular
//   root           2             1 (when no check)  -                               -
//   PV             1             +1                 +1 (when no passed push)        1 (tested by
//                                                                                   the node)
//   zero-window    1             0, protected       -                               -
//
// An evasion (the mover in check) is protected, and so is every extended move. The PV node tests
// its hash move for singularity only where nothing else extends it.
struct MoveExtension {
    int halfPlies;
    bool protectedMove;
};

template <NodeKind Kind>
inline MoveExtension moveExtension(const Position& pos, const Position& child, Move m, Bitboard passedPush,
                                   bool tactical) {
    MoveExtension e = {0, pos.incheck != 0};
    if (child.incheck) e = {1, true};
    const bool passed = child.moved == Pawn && (passedPush & bit(moveTo(m)));
    if constexpr (Kind == NodeKind::Pv) {
        if (passed) e = {e.halfPlies + 1, true};
        else if (tactical && !pos.incheck && moveKind(m) == Ordinary && child.captured != Pawn
                 && see(pos, m, 0) >= 0)
            e = {e.halfPlies + 1, true};
    } else {
        if (!child.incheck && passed) e.protectedMove = true;
    }
    return e;
}

inline int rootExtension(const SearchParams& p, const Position& child, Move m, Bitboard passedPush) {
    if (child.incheck) return p.rootCheckExtension;
    const bool passed = child.moved == Pawn && (passedPush & bit(moveTo(m)));
    return passed ? p.rootPassedPushExtension : 0;
}

// Late-move reductions: the rules' table for the i-th late move, later moves reading the last entry.
inline double lateMoveReduction(const SearchRules& r, int lateCount) {
    constexpr int last = int(sizeof r.reduction / sizeof r.reduction[0]) - 1;
    return r.reduction[lateCount < last ? lateCount : last];
}

// The reduction of the log x log table (lmrLogLog) for a move at depth with moveCount moves made,
// in half-plies: less in a principal-variation node (lmrPv), more where the node did not improve
// (lmrNotImproving), less by a half-ply for each lmrHistoryDivisor of the move's signed history.
inline int logLogReduction(const SearchRules& r, int depth, int moveCount, bool pvNode, bool improving,
                           int history) {
    const SearchParams& p = r.p;
    const int d = depth / OnePly < LogLogEntries ? depth / OnePly : LogLogEntries - 1;
    const int m = moveCount < LogLogEntries ? moveCount : LogLogEntries - 1;
    int hundredths = r.logLog[d][m];
    if (pvNode) hundredths -= 100 * p.lmrPv;
    if (!improving) hundredths += 100 * p.lmrNotImproving;
    if (p.lmrHistoryDivisor) hundredths -= 100 * history / p.lmrHistoryDivisor;
    return hundredths > 0 ? (hundredths + 50) / 100 : 0;
}

// The quiet moves of a zero-window node that are not pruned by their number: the move-count
// limits, or (lmpMaxDepth) the late-move formula, which leaves a node that did not improve a share.
inline int moveCountLimit(const SearchParams& p, int depth, bool improving) {
    if (p.lmpMaxDepth) {
        if (depth > p.lmpMaxDepth) return MaxMoves + 1;
        const int limit = p.lmpBase + p.lmpScale * depth * depth / (10 * OnePly * OnePly);
        return improving ? limit : limit * p.lmpNotImprovingPercent / 100;
    }
    if (depth <= p.moveCountShallowMaxDepth) return p.moveCountShallow;
    if (depth <= p.moveCountMaxDepth) return p.moveCountDeep;
    return MaxMoves + 1;
}

// Records the node's static evaluation for the nodes two plies on and tells whether it improved
// on the one two plies before (four where that side was in check; a line too short to tell
// counts as improving). Only under rules that read it (SearchRules::improving).
constexpr int16_t NoStaticEval = INT16_MIN;

inline bool noteImproving(Worker& w, const Position& pos, int ply, int eval) {
    PlyState* s = w.stack;
    s[ply].staticEval = pos.incheck ? NoStaticEval : int16_t(eval);
    if (pos.incheck) return false;
    int before = ply >= 2 ? s[ply - 2].staticEval : NoStaticEval;
    if (before == NoStaticEval && ply >= 4) before = s[ply - 4].staticEval;
    return before == NoStaticEval || eval > before;
}

// The continuation rows of the node at pos: of the move that led here ([0]) and of the one before
// it ([1]), null for a null move or where the game's record begins.
inline void continuationRows(SignedHistory& h, const Position& pos, int16_t* rows[2]) {
    const int us = sideToMove(pos);
    rows[0] = pos.last ? h.continuation[continuationSlot(us ^ 1, pos.moved, moveTo(pos.last))] : nullptr;
    const Position* before = pos.prev;
    rows[1] = before && pos.last && before->last
                ? h.continuation[continuationSlot(us, before->moved, moveTo(before->last))]
                : nullptr;
}

// A quiet move's signed history: its own score and its continuation rows' (moved: its kind).
inline int quietHistory(const SignedHistory& h, int16_t* const rows[2], int us, int moved, Move m) {
    const int slot = continuationSlot(us, moved, moveTo(m));
    int score = h.butterfly[us][moveFrom(m)][moveTo(m)];
    for (int i = 0; i < 2; i++)
        if (rows[i]) score += rows[i][slot];
    return score;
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
void recordFailHigh(Worker& w, const Position& pos, Move m, bool tactical, int ply, QuietMoves& quiets);

// After a quiet fail high: the cut-off move's good counter and the other quiet moves' bad
// counters grow by the depth in whole plies; an entry whose counts pass limit is halved.
void updateHistory(HistoryTable& history, int side, const QuietMoves& quiets, int depth,
                   uint32_t limit = HistoryLimitCount);

// The same for the signed history: the cut-off move's scores rise and the other quiet moves' fall,
// by more the deeper the node, each in its own entry and in the continuation rows (rows, of
// continuationRows; the history's own).
void updateSignedHistory(SignedHistory& history, int16_t* const rows[2], int side, const QuietMoves& quiets,
                         int depth);

// Fills pv with move followed by the child's line (at most MaxPv - 1 moves, 0-terminated).
inline void copyPv(Move* pv, Move move, const Move* childPv) {
    pv[0] = move;
    int i = 0;
    for (; i < MaxPv - 2 && childPv[i]; i++) pv[i + 1] = childPv[i];
    pv[i + 1] = 0;
}
