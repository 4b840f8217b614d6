// Quiescence search: resolves the captures (and, at the first level, the checks) pending when the
// main search reaches its horizon, so that no node is scored in the middle of an exchange.
#include "eval/evaluate.h"
#include "movegen/picker.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tactics.h"
#include "search/tt.h"

int qsearch(Worker& w, const Position& pos, int alpha, int beta, int q, int ply, Move* pv) {
    const bool zeroWindow = alpha + 1 == beta;
    assertNodeEntry(false, alpha, beta, 0, ply);
    assert(q <= 0 && q > -(MaxPly * OnePly));

    // Step 1. Poll for input and the clock. Past the deepest ply the tables hold, the static
    // evaluation answers; a position the fifty-move rule draws (a quiet check or evasion raises
    // the clock here too) scores 0, unless mated.
    if (int s; nodeMustReturn(w, pos, ply, pv, s)) return s;

    // Step 2. Table probe. Every node takes the stored move as its first move; only a zero-window
    // node takes a cut-off, from a bound at least as deep that decides it.
    pv[0] = 0;
    Move hashMove = 0;
    if (TableEntry e; probe(w.table, pos.key, e)) {
        hashMove = e.move;
        if (int s; zeroWindow && tableDecides(e, q, alpha, beta, ply, s, w.tbScoreFloor))
            return checkedNodeResult(s);
    }

    // Step 3. The standing score: what the side to move keeps if it captures nothing more.
    const int standing = staticEval(w, pos, ply) + w.rules.p.standingBonus - q;

    // Step 4. Deep in a capture sequence a side out of check takes it.
    if (q < DeepestQLevelHalfPlies && !pos.incheck) return checkedNodeResult(standing);

    // Step 5. Moves and the score to beat. In check every evasion is searched and there is no
    // standing score to fall back on, so a side without one is mated. Out of check the standing
    // score may decide the node at once; otherwise captures are searched (and at the first level
    // checking moves too), and the node never counts as mate, whatever the captures give.
    const int them = sideToMove(pos) ^ 1;
    const bool checksMode = !pos.incheck && q == 0;
    int best = -Infinite, searched = 0;
    if (!pos.incheck) {
        if (standing >= beta) return checkedNodeResult(standing);
        if (standing > alpha) alpha = standing;
        best = standing;
        searched = 1;
    }
    MovePicker picker;
    startPicker(w, pos, picker, checksMode ? PickCapturesChecks : PickCaptures, hashMove, 0, 0, ply);

    // Step 6. The move loop.
    Move childPv[MaxPv];
    Position child;
    while (const Move m = pickerNext(picker)) {
        const int kind = moveKind(m), to = moveTo(m);

        // Step 6.1. Delta pruning: a capture (or quiet check) out of check that cannot reach alpha
        // is skipped unmade, but counted as a node.
        if (!pos.incheck && kind <= EnPassant) {
            const int victim = (pos.pieces[them][0] & bit(to)) ? kindOn(pos, them, to) : 0;
            if (standing + w.rules.p.deltaMargin + w.eval->pieceValue[victim] < alpha && !givesCheck(pos, m)) {
                w.nodes++;
                continue;
            }
        }

        // Step 6.2. Make the move; an illegal one is dropped.
        if (!makeSearchMove(w, pos, child, m, ply)) continue;
        searched++;

        // Step 6.3. The checks mode also hands out quiet moves that may uncover a check: at the
        // first level only captures, queen promotions and moves that really check are searched.
        if (checksMode && !isTactical(pos, m) && !child.incheck) continue;

        // Step 6.4. Search one level deeper and raise the score; a fail high ends the loop.
        const int s = -qsearch(w, child, -beta, -alpha, q - OnePly, ply + 1, childPv);
        if (stopped(w)) return 0;
        if (s > best) {
            best = s;
            if (s > alpha) {
                copyPv(pv, m, childPv);
                alpha = s;
                if (s >= beta) break;
            }
        }
    }

    // Step 7. A side in check without a legal move is mated. Zero-window results are stored.
    if (stopped(w)) return 0;
    if (searched == 0) best = noMoveScore(pos, ply);
    if (zeroWindow) {
        const int depth = q == 0 ? QFirstLevelTableDepthHalfPlies : QDeeperLevelTableDepthHalfPlies;
        if (best < beta) store(w.table, pos.key, depth, scoreToTable(best, ply, w.tbScoreFloor), BoundUpper, 0);
        else store(w.table, pos.key, depth, scoreToTable(best, ply, w.tbScoreFloor), BoundLower, pv[0]);
    }
    return checkedNodeResult(best);
}
