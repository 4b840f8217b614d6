// Quiescence search: resolves the captures (and, at the first level, the checks) pending when the
// main search reaches its horizon, so that no node is scored in the middle of an exchange.
#include "eval/evaluate.h"
#include "eval/params.h"
#include "movegen/picker.h"
#include "search/node.h"
#include "search/search.h"
#include "search/tactics.h"
#include "search/tt.h"

namespace {

// The score a side keeps by capturing nothing more gets a small bonus that grows with the level
// (q is 0, -2, -4, ... below the horizon): 2 at the first level, 2 more at each deeper one.
constexpr int StandingBonus = 2;

// Below this level a side out of check stops capturing.
constexpr int DeepestLevel = -25;

// A capture that cannot lift the standing score to alpha even with the victim's whole value and
// this margin is not worth searching (unless it gives check).
constexpr int DeltaMargin = 60;

// Table depths of quiescence results: the first level, which also searches checks, is worth more
// than the deeper ones.
constexpr int FirstLevelDepth = 0;
constexpr int DeeperLevelDepth = -OnePly;

}  // namespace

int qsearch(const Position& pos, int alpha, int beta, int q, int ply, Move* pv) {
    // Step 1. Poll for input and the clock. Past the deepest ply the tables hold, the static
    // evaluation answers.
    if (pollStops()) return 0;
    if (ply >= MaxPly) {
        pv[0] = 0;
        return evaluate(pos);
    }

    // Step 2. Table probe. Every node takes the stored move as its first move; only a zero-window
    // node takes a cut-off, from a bound at least as deep that decides it.
    pv[0] = 0;
    const bool zeroWindow = alpha + 1 == beta;
    Move hashMove = 0;
    if (const HashEntry* e = probe(TT, pos.key)) {
        hashMove = e->move;
        if (zeroWindow && e->depth >= q) {
            const int s = scoreFromTable(e->score, ply);
            if ((e->bound & BoundLower) && s >= beta) return s;
            if ((e->bound & BoundUpper) && s <= alpha) return s;
        }
    }

    // Step 3. The standing score: what the side to move keeps if it captures nothing more.
    const int standing = evaluate(pos) + StandingBonus - q;

    // Step 4. Deep in a capture sequence a side out of check takes it.
    if (q < DeepestLevel && !pos.incheck) return standing;

    // Step 5. Moves and the score to beat. In check every evasion is searched and there is no
    // standing score to fall back on, so a side without one is mated. Out of check the standing
    // score may decide the node at once; otherwise captures are searched (and at the first level
    // checking moves too), and the node never counts as mate, whatever the captures give.
    const int us = sideToMove(pos), them = us ^ 1;
    MovePicker picker;
    int best, searched;
    const bool checksMode = !pos.incheck && q == 0;
    if (pos.incheck) {
        pickerInit(pos, picker, PickEvasions, hashMove, Search.EvasionKillers.first[ply],
                   Search.EvasionKillers.second[ply], Search.History);
        best = -Infinite;
        searched = 0;
    } else {
        if (standing >= beta) return standing;
        if (standing > alpha) alpha = standing;
        pickerInit(pos, picker, checksMode ? PickCapturesChecks : PickCaptures, hashMove, 0, 0, Search.History);
        best = standing;
        searched = 1;
    }

    // Step 6. The move loop.
    Move childPv[MaxPv];
    Position child;
    while (const Move m = pickerNext(picker)) {
        const int kind = moveKind(m), to = moveTo(m);

        // Step 6.1. Delta pruning: a capture (or quiet check) out of check that cannot reach alpha
        // is skipped unmade, but counted as a node.
        if (!pos.incheck && kind <= EnPassant) {
            const int victim = (pos.pieces[them][0] & bit(to)) ? kindOn(pos, them, to) : 0;
            if (standing + DeltaMargin + pieceValue[victim] < alpha && !givesCheck(pos, m)) {
                Search.NodeCount++;
                continue;
            }
        }

        // Step 6.2. Make the move; an illegal one is dropped.
        if (!makeSearchMove(pos, child, m)) continue;
        searched++;

        // Step 6.3. The checks mode also hands out quiet moves that may uncover a check: at the first
        // level only captures, queen promotions and moves that really check are searched.
        if (checksMode && !isTactical(pos, m) && !child.incheck) continue;

        // Step 6.4. Search one level deeper and raise the score; a fail high ends the loop.
        const int s = -qsearch(child, -beta, -alpha, q - OnePly, ply + 1, childPv);
        if (Search.StopFlag) return 0;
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
    if (Search.StopFlag) return 0;
    if (searched == 0) best = ply - MateScore;
    if (zeroWindow) {
        const int depth = q == 0 ? FirstLevelDepth : DeeperLevelDepth;
        if (best < beta) store(TT, pos.key, depth, scoreToTable(best, ply), BoundUpper, 0);
        else store(TT, pos.key, depth, scoreToTable(best, ply), BoundLower, pv[0]);
    }
    return best;
}
