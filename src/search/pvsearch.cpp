// Principal-variation node: full window, no pruning and no table cut-off. It makes sure a good
// first move is known, extends forcing moves, tests the hash move for singularity, and searches
// later moves with a zero window first.
#include "eval/evaluate.h"
#include "movegen/check.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "search/node.h"
#include "search/search.h"
#include "search/see.h"
#include "search/tactics.h"
#include "search/tt.h"

int pvSearch(const Position& pos, int alpha, int beta, int depth, int ply, Move* pv) {
    // Step 1. Poll; quiescence at the horizon.
    if (pollStops()) return 0;
    if (ply >= MaxPly) return evaluate(pos);
    const Move killer1 = QuietKiller1[ply], killer2 = QuietKiller2[ply];
    if (depth <= 1) return qsearch(pos, alpha, beta, 0, ply, pv);

    // Step 2. Table probe: only the move and the stored score are taken.
    pv[0] = 0;
    Move hashMove = 0;
    int tableScore = 0;
    if (const HashEntry* e = probe(TT, pos.key)) {
        hashMove = e->move;
        tableScore = e->score;
    }

    // Step 3. Internal iterative deepening.
    Move childPv[MaxPv];
    if (!hashMove && depth > 9) {
        pvSearch(pos, alpha, beta, depth - 4, ply, childPv);
        if (StopFlag) return 0;
        hashMove = childPv[0];
    }

    // Step 4. Move source.
    const int us = pos.ctm & 1, them = us ^ 1;
    MovePicker picker;
    if (pos.incheck) pickerInit(pos, picker, PickEvasions, hashMove, EvasionKiller1[ply], EvasionKiller2[ply]);
    else pickerInit(pos, picker, PickAll, hashMove, killer1, killer2);
    const Bitboard passedPush = passedPushBoard(pos);
    const int alphaIn = alpha;
    int best = -Infinite, moveCount = 0, lateCount = 0, quietCount = 0, cutIndex = -1;
    bool quietCut = false;
    QuietMove quiets[MaxMoves];
    Position child;

    // Step 5. Move loop.
    while (const Move m = pickerNext(picker)) {
        // Step 5.1. Make the move.
        makeMove(pos, child, m);
        child.reduced = 0;
        if (kingAttacked(child, us)) {
            NodeCount--;
            continue;
        }
        child.incheck = kingAttacked(child, them);
        moveCount++;

        int s = 0;
        const bool captureFlag = isTactical(pos, m);
        const bool tactical = captureFlag || pos.incheck;
        if (!isRepetition(child)) {  // Step 5.2. A repeated position scores 0 unsearched.
            // Step 5.3. Classify and extend.
            bool protectedMove = pos.incheck;
            if (!tactical) quiets[quietCount++] = {child.moved, moveFrom(m), moveTo(m)};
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
            } else if (extension == 0 && m == hashMove && depth >= 10) {
                const int bound = tableScore - 80;
                const int v = zwSearch(pos, bound, depth - 8, ply, childPv, m);
                if (StopFlag) return 0;
                extension = v <= bound ? 1 : 0;
            }

            // Step 5.4. Late-move count.
            if (m != killer1 && m != killer2 && !tactical && !protectedMove) lateCount++;

            // Steps 5.5 and 5.6. Search.
            const int newDepth = depth - 2 + extension;
            if (moveCount == 1) {
                s = -pvSearch(child, -beta, -alpha, newDepth, ply + 1, childPv);
                if (StopFlag) return 0;
            } else {
                if (!protectedMove && !tactical && depth > 5 && lateCount > 4
                    && (depth > 9 || !moveThreatens(child))) {
                    int reduction = int(ReductionTable[lateCount < 255 ? lateCount : 255]);
                    child.redcount[us] = uint8_t(child.redcount[us] + reduction);
                    if (child.redcount[us] < child.redcount[them]) reduction = 1;
                    child.reduced = 1;
                    s = -zwSearch(child, -alpha, newDepth - reduction, ply + 1, childPv, 0);
                    child.reduced = 0;
                    if (StopFlag) return 0;
                    if (s <= alpha) continue;  // finished; a reduced fail-low does not raise best
                }
                s = -zwSearch(child, -alpha, newDepth, ply + 1, childPv, 0);
                if (StopFlag) return 0;
                if (alpha < s && s < beta) {
                    s = -pvSearch(child, -beta, -alpha, newDepth, ply + 1, childPv);
                    if (StopFlag) return 0;
                }
            }
        } else {
            childPv[0] = 0;
        }

        // Step 5.7. Raise alpha and best; a fail high ends the loop.
        if (s > best) {
            if (s > alpha) {
                copyPv(pv, m, childPv);
                alpha = s;
            }
            best = s;
            if (s >= beta) {
                if (!tactical) {
                    shiftKillers(QuietKiller1, QuietKiller2, ply, m);
                    quietCut = true;
                    if (quietCount > 0 && quiets[quietCount - 1].from == moveFrom(m)
                        && quiets[quietCount - 1].to == moveTo(m))
                        cutIndex = quietCount - 1;
                } else if (pos.incheck && !captureFlag) {
                    shiftKillers(EvasionKiller1, EvasionKiller2, ply, m);
                }
                break;
            }
        }
    }

    // Step 6. Mate and stalemate.
    if (StopFlag) return 0;
    if (moveCount == 0) best = pos.incheck ? ply - MateScore : 0;

    // Step 7. History after a cut-off by a quiet move.
    if (quietCut) updateHistory(us, quiets, quietCount, cutIndex, depth);

    // Step 8. Store: exact inside the window, bounds outside.
    const int stored = scoreToTable(best, ply);
    if (best <= alphaIn) store(TT, pos.key, depth, stored, 1, 0);
    else if (best >= beta) store(TT, pos.key, depth, stored, 2, pv[0]);
    else store(TT, pos.key, depth, stored, 3, pv[0]);
    return best;
}
