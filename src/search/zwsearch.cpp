// Zero-window search: every node off the principal variation. Nearly all nodes are searched here,
// so this is where the pruning lives.
#include <cstdlib>

#include "eval/evaluate.h"
#include "movegen/picker.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tactics.h"
#include "search/tt.h"

namespace {

// Futility margins by depth. A node at depth FutilityNodeDepth or less whose evaluation is this
// far below beta searches only captures and checks; a quiet move there whose evaluation plus
// MoveFutilityShare of the margin stays below beta is not searched at all.
constexpr int FutilityMargin[14] = {300, 300, 100, 112, 200, 212, 231, 244, 262, 275, 325, 337, 362, 375};
constexpr int FutilityNodeDepth = 5;
constexpr double MoveFutilityShare = 0.75;

// Static pruning, for a side out of check whose evaluation already reaches beta: up to depth
// StaticPruningDepth a lead above StaticMargin returns beta; below NullMoveDepth a lead that
// survives ThreatWeight per unit of threat level (and ThreatOffset more from ThreatOffsetDepth)
// returns beta too.
constexpr int StaticPruningDepth = 6;
constexpr int StaticMargin = 120;
constexpr int ThreatWeight = 20;
constexpr int ThreatOffsetDepth = 4;
constexpr int ThreatOffset = 16;

// Null move: from NullMoveDepth the side to move passes, and a search of the opponent's reply
// NullMoveReduction shallower (DeepNullMoveReduction above DeepNullMoveDepth) that still fails
// high proves the node good enough. From NullVerifyDepth that is verified by a normal search
// NullVerifyReduction shallower. After a failed null move at a reduced node shallower than
// NullThreatDepth, a threat tied to the move that led here sends the move back for a full-depth
// search (no node has both below NullMoveDepth and from it, so this test never fires today).
constexpr int NullMoveDepth = 6;
constexpr int NullMoveReduction = 8;
constexpr int DeepNullMoveDepth = 15;
constexpr int DeepNullMoveReduction = 10;
constexpr int NullVerifyDepth = 12;
constexpr int NullVerifyReduction = 10;
constexpr int NullThreatDepth = 6;

// Quiet moves that are not protected (checks, passed-pawn pushes, evasions) may be pruned below
// PruningDepth: by their number at depth 5 and less, or by futility.
constexpr int PruningDepth = 12;

// From this move on (captures counted) quiet moves are skipped: 7 at depth 3 and less, 11 at
// depth 4 and 5, none deeper.
inline int moveCountLimit(int depth) {
    if (depth <= 3) return 7;
    if (depth <= 5) return 11;
    return MaxMoves + 1;
}

// Late quiet moves are searched shallower: above ReductionDepth, from the second late move, by
// ReductionBase plus the table's value, unless the move threatens something at depth
// ThreatTestDepth or less.
constexpr int ReductionDepth = 5;
constexpr int ReductionBase = 2;
constexpr int ThreatTestDepth = 9;

// Step 5 of a node: pruning before any move, for a side out of check that already stands at beta
// or better, with a bishop, rook or queen on the board (pawn endings are full of zugzwang) and no
// mate in the window. Returns the node's score when it is pruned (0 when the search was stopped
// meanwhile), NotPruned when its moves must be searched.
constexpr int NotPruned = Infinite + 1;

int pruneBeforeMoves(const Position& pos, int beta, int depth, int ply, int eval) {
    if (pos.incheck || std::abs(beta) > MateReported || eval < beta || pos.phase == 0) return NotPruned;

    // Step 5.1. Static pruning: a shallow node far enough ahead, or ahead by more than what is
    // attacked, is taken as good enough without a search.
    const bool nullMove = depth >= NullMoveDepth;
    if (depth <= StaticPruningDepth) {
        if (eval > beta + StaticMargin) return beta;
        if (depth < NullMoveDepth) {
            const int threat = threatLevel(pos);
            if (eval - ThreatWeight * threat >= beta + (depth >= ThreatOffsetDepth ? ThreatOffset : 0))
                return beta;
        }
    }

    // Step 5.2. Null move: if passing still holds beta against a shallower search, a real move
    // will too. A mate score in the answer proves nothing either way.
    if (nullMove) {
        Position child;
        Move childPv[MaxPv];
        makeMove(pos, child, NullMove);
        Search.NodeCount++;
        child.reduced = 0;
        const int nullDepth = depth - (depth > DeepNullMoveDepth ? DeepNullMoveReduction : NullMoveReduction);
        const int s = -zwSearch(child, 1 - beta, nullDepth, ply + 1, childPv, 0);
        if (Search.StopFlag) return 0;
        if (std::abs(s) <= MateReported) {
            if (s >= beta) {
                if (depth < NullVerifyDepth) return beta;
                const int v = zwSearch(pos, beta, depth - NullVerifyReduction, ply, childPv, 0);
                if (Search.StopFlag) return 0;
                if (v >= beta) return beta;
            } else if (depth < NullThreatDepth && pos.reduced
                       && threatConnected(pos, sideToMove(pos) ^ 1, pos.last, childPv[0])) {
                return beta - 1;
            }
        }
    }
    return NotPruned;
}

}  // namespace

int zwSearch(const Position& pos, int beta, int depth, int ply, Move* pv, Move excluded) {
    // Step 1. Poll for input and the clock; read the quiet killers of this ply.
    if (pollStops()) return 0;
    if (ply >= MaxPly) {
        pv[0] = 0;
        return evaluate(pos);
    }
    const Move killer1 = Search.QuietKillers.first[ply], killer2 = Search.QuietKillers.second[ply];

    // Step 2. At the horizon the quiescence search takes over.
    if (depth <= HorizonDepth) return qsearch(pos, beta - 1, beta, 0, ply, pv);

    // Step 3. Table probe: a stored bound at least as deep that decides the window returns at
    // once; otherwise the stored move is the first to try. The singular-extension test (a move
    // excluded) neither reads nor writes the table: its result is not this node's.
    pv[0] = 0;
    Move hashMove = 0;
    if (!excluded) {
        if (const HashEntry* e = probe(TT, pos.key)) {
            if (e->depth >= depth) {
                const int s = scoreFromTable(e->score, ply);
                if ((e->bound & BoundLower) && s >= beta) return s;
                if ((e->bound & BoundUpper) && s < beta) return s;
            }
            hashMove = e->move;
        }
    }

    // Step 4. The static evaluation, computed once for every pruning decision below.
    const int eval = evaluate(pos);
    const int us = sideToMove(pos), them = us ^ 1;

    // Step 5. Pruning before any move (static and null-move pruning).
    if (const int pruned = pruneBeforeMoves(pos, beta, depth, ply, eval); pruned != NotPruned) return pruned;

    // Step 6. Moves. In check: every evasion. A shallow node far below beta (a futility node)
    // searches only captures and checks, starts from its evaluation and is never scored as mate.
    // Otherwise: every move, the hash move, captures and killers first.
    MovePicker picker;
    int best, moveCount;
    if (pos.incheck) {
        pickerInit(pos, picker, PickEvasions, hashMove, Search.EvasionKillers.first[ply],
                   Search.EvasionKillers.second[ply], Search.History);
        best = -Infinite;
        moveCount = 0;
    } else if (depth <= FutilityNodeDepth && eval + FutilityMargin[depth] < beta) {
        pickerInit(pos, picker, PickCapturesChecks, hashMove, killer1, killer2, Search.History);
        best = eval;
        moveCount = 1;
    } else {
        pickerInit(pos, picker, PickAll, hashMove, killer1, killer2, Search.History);
        best = -Infinite;
        moveCount = 0;
    }
    const Bitboard passedPush = passedPushBoard(pos);

    // Step 7. The move loop.
    Move childPv[MaxPv];
    Position child;
    QuietMoves quiets;
    int lateCount = 0;
    bool futilityKnown = false;
    int futilityValue = 0;
    Move cutMove = 0;
    while (const Move m = pickerNext(picker)) {
        // Step 7.1. Make the move; an illegal one is dropped.
        if (m == excluded) continue;
        if (!makeSearchMove(pos, child, m)) continue;
        moveCount++;

        int s = 0;
        const bool tactical = pos.incheck || isTactical(pos, m);
        // Step 7.2. A move that repeats a position scores 0 without a search.
        if (!isRepetition(child)) {
            // Step 7.3. Classify: quiet moves are listed for the history; a check (extended by a
            // half-ply), an evasion and a passed-pawn push are protected from pruning and reduction.
            if (!tactical) addQuiet(quiets, child.moved, m);
            int extension = 0;
            bool protectedMove = pos.incheck;
            if (child.incheck) {
                protectedMove = true;
                extension = 1;
            } else if (child.moved == Pawn && (passedPush & bit(moveTo(m)))) {
                protectedMove = true;
            }

            // Step 7.4. Move-count and futility pruning of quiet moves; a pruned move still raises
            // best to the futility value, so that the node's bound stays honest.
            if (depth < PruningDepth && !protectedMove && !tactical && m != hashMove) {
                if (moveCount >= moveCountLimit(depth)) continue;
                if (!futilityKnown) {
                    futilityValue = int(eval + MoveFutilityShare * FutilityMargin[depth]);
                    futilityKnown = true;
                }
                if (futilityValue < beta) {
                    if (best < futilityValue) best = futilityValue;
                    continue;
                }
            }

            // Step 7.5. Late-move reduction. The mover's reductions along the line add up in the
            // child; a side already reduced less than its opponent is reduced by a half-ply only.
            const int newDepth = depth - OnePly + extension;
            int reduction = 0;
            if (m != killer1 && m != killer2 && !tactical && !protectedMove) {
                lateCount++;
                if (depth > ReductionDepth && lateCount > 1
                    && (depth > ThreatTestDepth || !moveThreatens(child))) {
                    reduction = int(ReductionBase + lateMoveReduction(lateCount));
                    child.redcount[us] = uint8_t(child.redcount[us] + reduction);
                    if (child.redcount[us] < child.redcount[them]) reduction = 1;
                }
            }

            // Step 7.6. Search; a reduced move that fails high is searched again at full depth, one
            // that fails low is done and does not raise best.
            if (reduction) {
                child.reduced = 1;
                s = -zwSearch(child, 1 - beta, newDepth - reduction, ply + 1, childPv, 0);
                child.reduced = 0;
                if (Search.StopFlag) return 0;
                if (s < beta) continue;
            }
            s = -zwSearch(child, 1 - beta, newDepth, ply + 1, childPv, 0);
            if (Search.StopFlag) return 0;
        } else {
            childPv[0] = 0;
        }

        // Step 7.7. Raise best; a fail high updates the killers and ends the loop.
        if (s > best) {
            best = s;
            if (s >= beta) {
                copyPv(pv, m, childPv);
                cutMove = m;
                recordFailHigh(pos, m, tactical, ply, quiets);
                break;
            }
        }
    }

    // Step 8. No legal move: mate in check, stalemate otherwise.
    if (Search.StopFlag) return 0;
    if (moveCount == 0) best = pos.incheck ? ply - MateScore : 0;

    // Step 9. A quiet fail high rewards its move's history and charges the quiet moves before it.
    if (quiets.cut) updateHistory(us, quiets, depth);

    // Step 10. Store the result: an upper bound, or a lower bound with the move that proved it.
    if (!excluded) {
        if (best < beta) store(TT, pos.key, depth, scoreToTable(best, ply), BoundUpper, 0);
        else store(TT, pos.key, depth, scoreToTable(best, ply), BoundLower, cutMove);
    }
    return best;
}
