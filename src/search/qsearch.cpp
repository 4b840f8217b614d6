// Quiescence search: resolves the captures (and, at the first level, the checks) pending when the
// main search reaches depth 0, so that no node is scored in the middle of an exchange.
#include "eval/evaluate.h"
#include "eval/params.h"
#include "movegen/check.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tactics.h"
#include "search/tt.h"

int qsearch(const Position& pos, int alpha, int beta, int q, int ply, Move* pv) {
    // Step 1. Poll; the deepest ply the tables hold answers with the static evaluation.
    if (pollStops()) return 0;
    if (ply >= MaxPly) return evaluate(pos);

    // Step 2. Table probe; zero-window nodes take a cut-off from a bound that decides them.
    pv[0] = 0;
    const bool zeroWindow = alpha + 1 == beta;
    Move hashMove = 0;
    if (const HashEntry* e = probe(TT, pos.key)) {
        hashMove = e->move;
        if (zeroWindow && e->depth >= q) {
            const int s = scoreFromTable(e->score, ply);
            if ((e->bound & 2) && s >= beta) return s;
            if ((e->bound & 1) && s <= alpha) return s;
        }
    }

    // Step 3. Standing score, with a bonus that grows by 2 per level.
    const int standing = evaluate(pos) + 2 - q;

    // Step 4. Deep levels out of check stop here.
    if (q < -25 && !pos.incheck) return standing;

    // Steps 5 and 6. Move source and starting score.
    const int us = pos.ctm & 1, them = us ^ 1;
    MovePicker picker;
    int best, searched;
    const bool checksMode = !pos.incheck && q == 0;
    if (pos.incheck) {
        pickerInit(pos, picker, PickEvasions, hashMove, EvasionKiller1[ply], EvasionKiller2[ply]);
        best = -Infinite;
        searched = 0;
    } else {
        if (standing >= beta) return standing;
        if (standing > alpha) alpha = standing;
        pickerInit(pos, picker, checksMode ? PickCapturesChecks : PickCaptures, hashMove, 0, 0);
        best = standing;
        searched = 1;  // a position without captures is never scored as mate here
    }

    // Step 7. Move loop.
    Move childPv[MaxPv];
    Position child;
    while (const Move m = pickerNext(picker)) {
        const int kind = moveKind(m), to = moveTo(m);

        // Step 7.1. Delta pruning of captures that cannot lift the score to alpha.
        if (!pos.incheck && kind <= EnPassant) {
            const int victim = (pos.pieces[them][0] & bit(to)) ? kindOn(pos, them, to) : 0;
            if (standing + 60 + pieceValue[victim] < alpha && !givesCheck(pos, m)) {
                NodeCount++;
                continue;
            }
        }

        // Step 7.2. Make the move; drop it when it leaves the own king attacked.
        makeMove(pos, child, m);
        if (kingAttacked(child, us)) {
            NodeCount--;
            continue;
        }
        child.incheck = kingAttacked(child, them);
        searched++;

        // Step 7.3. At the first level only captures, queen promotions and checks are searched.
        if (checksMode && !isTactical(pos, m) && !child.incheck) continue;

        // Steps 7.4 and 7.5. Search and raise.
        const int s = -qsearch(child, -beta, -alpha, q - 2, ply + 1, childPv);
        if (StopFlag) return 0;
        if (s > best) {
            best = s;
            if (s > alpha) {
                copyPv(pv, m, childPv);
                alpha = s;
                if (s >= beta) break;
            }
        }
    }

    // Steps 8 to 10. Mate, and the store of zero-window nodes.
    if (StopFlag) return 0;
    if (searched == 0) best = ply - MateScore;
    if (zeroWindow) {
        if (best < beta) store(TT, pos.key, q == 0 ? 0 : -2, scoreToTable(best, ply), 1, 0);
        else store(TT, pos.key, q == 0 ? 0 : -2, scoreToTable(best, ply), 2, pv[0]);
    }
    return best;
}
