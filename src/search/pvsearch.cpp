// Principal-variation node: full window, no pruning and no table cut-off. It makes sure a good
// first move is known, extends forcing moves, tests the hash move for singularity, and searches
// later moves with a zero window first.
#include "eval/evaluate.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tactics.h"
#include "search/tt.h"

namespace {

// Internal iterative deepening: without a stored move, a node deeper than IidDepth first searches
// itself IidReduction shallower to find one.
constexpr int IidDepth = 9;
constexpr int IidReduction = 4;

// Singular extension: from SingularDepth the hash move is extended by a half-ply when no other
// move reaches SingularMargin below the stored score in a search SingularReduction shallower.
constexpr int SingularDepth = 10;
constexpr int SingularMargin = 80;
constexpr int SingularReduction = 8;

// Late quiet moves are searched shallower, by the table's value: above ReductionDepth, from the
// fifth late move, unless the move threatens something at depth ThreatTestDepth or less.
constexpr int ReductionDepth = 5;
constexpr int ReductionFromLateMove = 4;
constexpr int ThreatTestDepth = 9;

}  // namespace

int pvSearch(const Position& pos, int alpha, int beta, int depth, int ply, Move* pv) {
    // Step 1. Poll for input and the clock; at the horizon the quiescence search takes over.
    if (pollStops()) return 0;
    if (ply >= MaxPly) {
        pv[0] = 0;
        return evaluate(pos);
    }
    const Move killer1 = Search.QuietKillers.first[ply], killer2 = Search.QuietKillers.second[ply];
    if (depth <= HorizonDepth) return qsearch(pos, alpha, beta, 0, ply, pv);

    // Step 2. Table probe: only the stored move and score are taken, never a cut-off, so that the
    // principal variation is always searched out.
    pv[0] = 0;
    Move hashMove = 0;
    int tableScore = 0;
    if (const HashEntry* e = probe(TT, pos.key)) {
        hashMove = e->move;
        tableScore = e->score;
    }

    // Step 3. Internal iterative deepening finds a first move where the table has none.
    Move childPv[MaxPv];
    if (!hashMove && depth > IidDepth) {
        pvSearch(pos, alpha, beta, depth - IidReduction, ply, childPv);
        if (Search.StopFlag) return 0;
        hashMove = childPv[0];
    }

    // Step 4. Moves: every evasion in check, otherwise every move with the hash move, captures
    // and killers first.
    const int us = sideToMove(pos), them = us ^ 1;
    MovePicker picker;
    if (pos.incheck)
        pickerInit(pos, picker, PickEvasions, hashMove, Search.EvasionKillers.first[ply],
                   Search.EvasionKillers.second[ply], Search.History);
    else pickerInit(pos, picker, PickAll, hashMove, killer1, killer2, Search.History);
    const Bitboard passedPush = passedPushBoard(pos);
    const int alphaIn = alpha;
    int best = -Infinite, moveCount = 0, lateCount = 0;
    QuietMoves quiets;
    Position child;

    // Step 5. The move loop.
    while (const Move m = pickerNext(picker)) {
        // Step 5.1. Make the move; an illegal one is dropped.
        if (!makeSearchMove(pos, child, m)) continue;
        moveCount++;

        int s = 0;
        const bool tactical = pos.incheck || isTactical(pos, m);
        // Step 5.2. A move that repeats a position scores 0 without a search.
        if (!isRepetition(child)) {
            // Step 5.3. Classify and extend: a check by a half-ply; a passed-pawn push, or else a
            // capture of a piece that does not lose material, by another; failing both, a singular
            // hash move. Extended moves and evasions are protected from reduction.
            bool protectedMove = pos.incheck;
            if (!tactical) addQuiet(quiets, child.moved, m);
            int extension = 0;
            if (child.incheck) {
                protectedMove = true;
                extension = 1;
            }
            if (child.moved == Pawn && (passedPush & bit(moveTo(m)))) {
                extension++;
                protectedMove = true;
            } else if (tactical && !pos.incheck && moveKind(m) == Ordinary && child.captured != Pawn
                       && see(pos, m, 0) >= 0) {
                extension++;
                protectedMove = true;
            } else if (extension == 0 && m == hashMove && depth >= SingularDepth) {
                const int bound = tableScore - SingularMargin;
                const int v = zwSearch(pos, bound, depth - SingularReduction, ply, childPv, m);
                if (Search.StopFlag) return 0;
                extension = v <= bound ? 1 : 0;
            }

            // Step 5.4. Count the late moves: quiet, unprotected, not a killer.
            if (m != killer1 && m != killer2 && !tactical && !protectedMove) lateCount++;

            // Step 5.5. The first move gets the full window. Every later one is tried with a zero
            // window around alpha (late quiet moves reduced first, a reduced fail low being done)
            // and searched again with the full window only when it lands inside it.
            const int newDepth = depth - OnePly + extension;
            if (moveCount == 1) {
                s = -pvSearch(child, -beta, -alpha, newDepth, ply + 1, childPv);
                if (Search.StopFlag) return 0;
            } else {
                if (!protectedMove && !tactical && depth > ReductionDepth && lateCount > ReductionFromLateMove
                    && (depth > ThreatTestDepth || !moveThreatens(child))) {
                    int reduction = int(lateMoveReduction(lateCount));
                    child.redcount[us] = uint8_t(child.redcount[us] + reduction);
                    if (child.redcount[us] < child.redcount[them]) reduction = 1;
                    child.reduced = 1;
                    s = -zwSearch(child, -alpha, newDepth - reduction, ply + 1, childPv, 0);
                    child.reduced = 0;
                    if (Search.StopFlag) return 0;
                    if (s <= alpha) continue;
                }
                s = -zwSearch(child, -alpha, newDepth, ply + 1, childPv, 0);
                if (Search.StopFlag) return 0;
                if (alpha < s && s < beta) {
                    s = -pvSearch(child, -beta, -alpha, newDepth, ply + 1, childPv);
                    if (Search.StopFlag) return 0;
                }
            }
        } else {
            childPv[0] = 0;
        }

        // Step 5.6. Raise alpha and best; a fail high updates the killers and ends the loop.
        if (s > best) {
            if (s > alpha) {
                copyPv(pv, m, childPv);
                alpha = s;
            }
            best = s;
            if (s >= beta) {
                recordFailHigh(pos, m, tactical, ply, quiets);
                break;
            }
        }
    }

    // Step 6. No legal move: mate in check, stalemate otherwise.
    if (Search.StopFlag) return 0;
    if (moveCount == 0) best = pos.incheck ? ply - MateScore : 0;

    // Step 7. A quiet fail high rewards its move's history and charges the quiet moves before it.
    if (quiets.cut) updateHistory(us, quiets, depth);

    // Step 8. Store: an exact score inside the window, a bound outside it.
    const int stored = scoreToTable(best, ply);
    if (best <= alphaIn) store(TT, pos.key, depth, stored, BoundUpper, 0);
    else if (best >= beta) store(TT, pos.key, depth, stored, BoundLower, pv[0]);
    else store(TT, pos.key, depth, stored, BoundExact, pv[0]);
    return best;
}
