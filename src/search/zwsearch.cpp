// Zero-window search: every node off the principal variation. Nearly all nodes are searched here,
// so this is where the pruning lives.
#include <cstdlib>

#include "eval/evaluate.h"
#include "movegen/check.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tactics.h"
#include "search/tt.h"

namespace {

// Futility margins by depth; a futility node searches only captures and checks.
constexpr int FutilityMargin[14] = {300, 300, 100, 112, 200, 212, 231, 244, 262, 275, 325, 337, 362, 375};

}  // namespace

int zwSearch(const Position& pos, int beta, int depth, int ply, Move* pv, Move excluded) {
    // Step 1. Poll.
    if (pollStops()) return 0;
    if (ply >= MaxPly) return evaluate(pos);
    const Move killer1 = QuietKiller1[ply], killer2 = QuietKiller2[ply];

    // Step 2. Quiescence at the horizon.
    if (depth <= 1) return qsearch(pos, beta - 1, beta, 0, ply, pv);

    // Step 3. Table probe and cut-off.
    pv[0] = 0;
    Move hashMove = 0;
    if (!excluded) {
        if (const HashEntry* e = probe(TT, pos.key)) {
            if (e->depth >= depth) {
                const int s = scoreFromTable(e->score, ply);
                if ((e->bound & 2) && s >= beta) return s;
                if ((e->bound & 1) && s < beta) return s;
            }
            hashMove = e->move;
        }
    }

    // Step 4. Static evaluation, computed once for every pruning decision.
    const int eval = evaluate(pos);
    const int us = pos.ctm & 1, them = us ^ 1;
    Move childPv[MaxPv];
    Position child;

    // Step 5. Static and null-move pruning.
    if (!pos.incheck && std::abs(beta) <= MateReported && eval >= beta && pos.phase > 0) {
        bool nullMove = depth >= 6;
        if (depth <= 6) {
            if (eval > beta + 120) return beta;
            if (depth < 6) {
                const int threat = threatLevel(pos);
                if (eval - 20 * threat >= beta + (depth >= 4 ? 16 : 0)) return beta;
            }
        }
        if (nullMove) {
            makeMove(pos, child, NullMove);
            child.reduced = 0;
            const int s = -zwSearch(child, 1 - beta, depth > 15 ? depth - 10 : depth - 8, ply + 1, childPv, 0);
            if (StopFlag) return 0;
            if (std::abs(s) <= MateReported) {
                if (s >= beta) {
                    if (depth <= 11) return beta;
                    const int v = zwSearch(pos, beta, depth - 10, ply, childPv, 0);
                    if (StopFlag) return 0;
                    if (v >= beta) return beta;
                } else if (depth < 6 && pos.reduced && threatConnected(pos, them, pos.last, childPv[0])) {
                    return beta - 1;
                }
            }
        }
    }

    // Step 6. Move source.
    MovePicker picker;
    int best, moveCount;
    if (pos.incheck) {
        pickerInit(pos, picker, PickEvasions, hashMove, EvasionKiller1[ply], EvasionKiller2[ply]);
        best = -Infinite;
        moveCount = 0;
    } else if (depth <= 5 && eval + FutilityMargin[depth] < beta) {
        pickerInit(pos, picker, PickCapturesChecks, hashMove, killer1, killer2);
        best = eval;
        moveCount = 1;  // a futility node is never scored as mate
    } else {
        pickerInit(pos, picker, PickAll, hashMove, killer1, killer2);
        best = -Infinite;
        moveCount = 0;
    }
    const Bitboard passedPush = passedPushBoard(pos);

    // Step 7. Move loop.
    QuietMove quiets[MaxMoves];
    int quietCount = 0, lateCount = 0, cutIndex = -1;
    bool quietCut = false;
    bool futilityKnown = false;
    int futilityValue = 0;
    Move cutMove = 0;
    while (const Move m = pickerNext(picker)) {
        // Step 7.1. Make the move.
        if (m == excluded) continue;
        makeMove(pos, child, m);
        child.reduced = 0;
        if (kingAttacked(child, us)) {
            NodeCount--;
            continue;
        }
        child.incheck = kingAttacked(child, them);
        moveCount++;

        int s = 0;
        const bool tactical = pos.incheck || isTactical(pos, m);
        if (!isRepetition(child)) {  // Step 7.2. A repeated position scores 0 unsearched.
            // Step 7.3. Classify.
            if (!tactical) quiets[quietCount++] = {child.moved, moveFrom(m), moveTo(m)};
            int extension = 0;
            bool protectedMove = pos.incheck;
            if (child.incheck) {
                protectedMove = true;
                extension = 1;
            } else if (child.moved == Pawn && (passedPush & bit(moveTo(m)))) {
                protectedMove = true;
            }

            // Step 7.4. Move-count and futility pruning of quiet moves.
            if (depth < 12 && !protectedMove && !tactical && m != hashMove) {
                if ((depth <= 3 && moveCount >= 7) || (depth >= 4 && depth <= 5 && moveCount >= 11)) continue;
                if (!futilityKnown) {
                    futilityValue = int(eval + 0.75 * FutilityMargin[depth]);
                    futilityKnown = true;
                }
                if (futilityValue < beta) {
                    if (best < futilityValue) best = futilityValue;
                    continue;
                }
            }

            // Step 7.5. Late-move reduction.
            const int newDepth = depth - 2 + extension;
            int reduction = 0;
            if (m != killer1 && m != killer2 && !tactical && !protectedMove) {
                lateCount++;
                if (depth > 5 && lateCount > 1 && (depth > 9 || !moveThreatens(child))) {
                    reduction = int(2 + ReductionTable[lateCount < 255 ? lateCount : 255]);
                    child.redcount[us] = uint8_t(child.redcount[us] + reduction);
                    if (child.redcount[us] < child.redcount[them]) reduction = 1;
                }
            }

            // Step 7.6. Search, re-searching a reduced move that fails high.
            if (reduction) {
                child.reduced = 1;
                s = -zwSearch(child, 1 - beta, newDepth - reduction, ply + 1, childPv, 0);
                child.reduced = 0;
                if (StopFlag) return 0;
                if (s < beta) continue;  // finished; a reduced fail-low does not raise best
            }
            s = -zwSearch(child, 1 - beta, newDepth, ply + 1, childPv, 0);
            if (StopFlag) return 0;
        } else {
            childPv[0] = 0;
        }

        // Step 7.7. Raise best; a fail high ends the loop.
        if (s > best) {
            best = s;
            if (s >= beta) {
                copyPv(pv, m, childPv);
                cutMove = m;
                if (!tactical) {
                    shiftKillers(QuietKiller1, QuietKiller2, ply, m);
                    quietCut = true;
                    if (quietCount > 0 && quiets[quietCount - 1].from == moveFrom(m)
                        && quiets[quietCount - 1].to == moveTo(m))
                        cutIndex = quietCount - 1;
                } else if (pos.incheck && !isTactical(pos, m)) {
                    shiftKillers(EvasionKiller1, EvasionKiller2, ply, m);
                }
                break;
            }
        }
    }

    // Step 8. Mate and stalemate.
    if (StopFlag) return 0;
    if (moveCount == 0) best = pos.incheck ? ply - MateScore : 0;

    // Step 9. History after a cut-off by a quiet move.
    if (quietCut) updateHistory(us, quiets, quietCount, cutIndex, depth);

    // Step 10. Store.
    if (!excluded) {
        if (best < beta) store(TT, pos.key, depth, scoreToTable(best, ply), 1, 0);
        else store(TT, pos.key, depth, scoreToTable(best, ply), 2, cutMove);
    }
    return best;
}
