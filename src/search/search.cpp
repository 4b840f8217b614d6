// The node of the main search, written once for both kinds of node. A principal-variation node
// (Pv) searches a full window: it never prunes and (in the main worker) takes no cut-off from the
// table, makes sure a good first move is known, extends forcing moves, tests the hash move for
// singularity, and searches the first move with the full window and every later one with a zero
// window first. A zero-window node (NonPv) is every other node, nearly all of them, and is where
// the pruning lives.
//
// The steps of a node (the comments below carry their numbers):
//   1. Poll for input and the clock; past the deepest ply the evaluation answers; a position the
//      fifty-move rule draws scores 0; at the horizon the quiescence search takes over.
//   2. Table probe: the stored move (and score) for both kinds; a deciding bound ends a NonPv node.
//      2a. The Syzygy tables, just after a capture or a pawn move: a verdict that decides the
//      window ends the node.
//   3. NonPv: the static evaluation, then pruning before any move (static and null-move pruning).
//   4. Pv: internal iterative deepening where the table has no move.
//   5. The moves: evasions in check; a NonPv futility node only captures and checks; otherwise
//      every move, the hash move, captures and killers first.
//   6. The move loop: make and test; repetition; extension and protection (and the singular test);
//      NonPv pruning of single moves; late-move reduction; the search of the move; raising the
//      score, with killers at a fail high.
//   7. No legal move: mate or stalemate.
//   8. History after a quiet fail high.
//   9. The table store: an upper bound, a lower bound with its move, or an exact score.
#include "search/search.h"

#include <algorithm>
#include <cstdlib>

#include "eval/evaluate.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/node.h"
#include "search/tablebase.h"
#include "search/tactics.h"
#include "search/tt.h"

namespace {

// Step 3's pruning before any move, for a side out of check that already stands at beta or
// better, with a bishop, rook or queen on the board (pawn endings are full of zugzwang) and no
// mate in the window. Returns the node's score when it is pruned (0 when the search was stopped
// meanwhile), NotPruned when its moves must be searched.
constexpr int NotPruned = Infinite + 1;

// The threat test after a failed null move (step 3.2) asks for a node shallower than the null
// move's own least depth: with the built-in numbers no node gets there. Numbers that let it run
// are a change of the search, to be measured like any other.
int pruneBeforeMoves(Worker& w, const Position& pos, int beta, int depth, int ply, int eval, bool improving) {
    const SearchParams& p = w.rules.p;
    if (pos.incheck || std::abs(beta) > MateReported || eval < beta || pos.phase == 0) return NotPruned;

    // Step 3.1. Reverse futility (rfpMaxDepth): a node whose evaluation stands above beta by a
    // margin that grows with the depth, less where it improved, returns that evaluation.
    if (depth <= p.rfpMaxDepth
        && eval - p.rfpMargin * std::max(depth - (improving ? p.rfpImproving * OnePly : 0), 0) / OnePly >= beta)
        return eval;

    // Step 3.2. Static pruning: a shallow node far enough ahead, or ahead by more than what is
    // attacked, is taken as good enough without a search.
    const bool nullMove = depth >= p.nullMoveMinDepth;
    if (depth <= p.staticPruningMaxDepth) {
        if (eval > beta + p.staticMargin) return beta;
        if (!nullMove) {
            const int threat = threatLevel(pos);
            const int offset = depth >= p.threatOffsetMinDepth ? p.threatOffset : 0;
            if (eval - p.threatWeight * threat >= beta + offset) return beta;
        }
    }

    // Step 3.3. Null move: if passing still holds beta against a shallower search, a real move
    // will too. A mate score in the answer proves nothing either way.
    if (nullMove) {
        Position child;
        Move childPv[MaxPv];
        makeSearchMove(w, pos, child, NullMove, ply);
        const int reduction = depth > p.deepNullMoveAboveDepth ? p.deepNullMoveReduction : p.nullMoveReduction;
        const int s = -zwSearch(w, child, 1 - beta, depth - reduction, ply + 1, childPv, 0);
        if (stopped(w)) return 0;
        if (std::abs(s) <= MateReported) {
            if (s >= beta) {
                if (depth < p.nullVerifyMinDepth) return beta;
                const int v = zwSearch(w, pos, beta, depth - p.nullVerifyReduction, ply, childPv, 0);
                if (stopped(w)) return 0;
                if (v >= beta) return beta;
            } else if (depth < p.nullThreatBelowDepth && w.stack[ply].reduced
                       && threatConnected(pos, sideToMove(pos) ^ 1, pos.last, childPv[0])) {
                return beta - 1;
            }
        }
    }
    return NotPruned;
}

// ProbCut (probcutMinDepth): a capture that wins so much that it holds a bound probcutMargin above
// beta, first in the quiescence search and then in a search probcutReduction shallower than the
// node's moves, ends the node with that score. Only captures the picker does not set aside as
// losing are tried. Returns NotPruned when none does.
int probCut(Worker& w, const Position& pos, int beta, int depth, int ply, Move hashMove) {
    const SearchParams& p = w.rules.p;
    const int raised = std::min(beta + p.probcutMargin, MateReported);
    MovePicker picker;
    pickerInit(pos, picker, PickCaptures, hashMove, 0, 0, w.history);
    Position child;
    Move childPv[MaxPv];
    while (const Move m = pickerNext(picker)) {
        if (!isTactical(pos, m) || !makeSearchMove(w, pos, child, m, ply)) continue;
        int s = -qsearch(w, child, -raised, 1 - raised, 0, ply + 1, childPv);
        if (!stopped(w) && s >= raised)
            s = -zwSearch(w, child, 1 - raised, depth - OnePly - p.probcutReduction, ply + 1, childPv, 0);
        if (stopped(w)) return 0;
        if (s >= raised) return s;
    }
    return NotPruned;
}

}  // namespace

template <NodeKind Kind>
int search(Worker& w, const Position& pos, int alpha, int beta, int depth, int ply, Move* pv, Move excluded) {
    constexpr bool PvNode = Kind == NodeKind::Pv;
    constexpr NodeKind Zw = NodeKind::NonPv;
    const SearchParams& p = w.rules.p;
    assertNodeEntry(!PvNode, alpha, beta, depth, ply);
    assert(!PvNode || !excluded);

    // Step 1. Poll for input and the clock; a position the fifty-move rule draws scores 0 (unless
    // mated); read the quiet killers of this ply; at the horizon the quiescence search takes over.
    if (int s; nodeMustReturn(w, pos, ply, pv, s)) return s;
    const Move killer1 = w.quietKillers.first[ply], killer2 = w.quietKillers.second[ply];
    if (depth <= HorizonHalfPlies) return qsearch(w, pos, alpha, beta, 0, ply, pv);

    // Step 2. Table probe: the stored move is the first to try. A zero-window node also returns
    // at once on a stored bound at least as deep that decides the window; a principal-variation
    // node of the main worker keeps the stored score only for its singular test, so that the
    // principal variation is always searched out. The singular-extension test (a move excluded)
    // neither reads nor writes the table: its result is not this node's.
    pv[0] = 0;
    Move hashMove = 0;
    int tableScore = 0, tableDepth = 0, tableBound = 0;
    if (TableEntry e; !excluded && probe(w.table, pos.key, e)) {
        // A helper's principal variation is never reported: its principal-variation nodes take
        // the table's cut-offs too, so that its tree parts from the main worker's.
        if (int s; (!PvNode || w.index > 0) && tableDecides(e, depth, alpha, beta, ply, s, w.tbScoreFloor))
            return checkedNodeResult(s);
        hashMove = e.move;
        tableScore = e.score;
        tableDepth = e.depth;
        tableBound = e.bound;
    }

    // Step 2a. The Syzygy tables, for a position of few enough men just after a capture or a pawn
    // move (their results count from there), deep enough and not the root: a draw is exact, a win
    // a lower bound and a loss an upper one; a verdict that decides the window ends the node and
    // is stored, deeper than the node, as no search would better it. A principal-variation node
    // whose window it does not decide keeps it as its floor (a win) or ceiling (a loss).
    int tablebaseFloor = -Infinite, tablebaseCeiling = Infinite;
    if (w.tbMen && pos.halfmoves == 0 && ply > 0 && !excluded && depth >= w.tbDepth
        && popcount(occupancy(pos)) <= w.tbMen) {
        if (TablebaseVerdict v; probeNode(pos, ply, w.tbMen, w.tbRule50, v)) {
            w.tbHits++;
            if (v.bound == BoundExact || (v.bound == BoundLower ? v.score >= beta : v.score <= alpha)) {
                const int stored = depth + TablebaseDepthBonusHalfPlies;
                store(w.table, pos.key,
                      stored < TablebaseStoreDepthHalfPlies ? stored : TablebaseStoreDepthHalfPlies,
                      scoreToTable(v.score, ply, w.tbScoreFloor), v.bound, 0);
                return checkedNodeResult(v.score);
            }
            if (PvNode) (v.bound == BoundLower ? tablebaseFloor : tablebaseCeiling) = v.score;
        }
    }

    // Internal iterative reduction (iirMinDepth): a node the table knows nothing of is searched
    // shallower, as it is likely not worth its depth.
    if (!hashMove && !excluded && p.iirMinDepth && depth >= p.iirMinDepth
        && depth - p.iirReduction > HorizonHalfPlies)
        depth -= p.iirReduction;

    // Step 3. The static evaluation, computed once for every pruning decision below (in a
    // principal-variation node only where a rule asks whether it improved), and pruning before any
    // move: razoring (razorMaxDepth) of a node far below beta, static and null-move pruning of one
    // at or above it, ProbCut (probcutMinDepth).
    int eval = 0;
    if constexpr (!PvNode) eval = staticEval(w, pos, ply);
    bool improving = false;
    if (w.rules.improving) {
        if (PvNode && !pos.incheck) eval = staticEval(w, pos, ply);
        improving = noteImproving(w, pos, ply, eval);
    }
    if constexpr (!PvNode) {
        if (!pos.incheck && !excluded && depth <= p.razorMaxDepth
            && eval + p.razorBase + p.razorMargin * depth / OnePly < beta) {
            const int v = qsearch(w, pos, alpha, beta, 0, ply, pv);
            if (stopped(w)) return 0;
            if (v < beta) return checkedNodeResult(v);
        }
        if (const int pruned = pruneBeforeMoves(w, pos, beta, depth, ply, eval, improving); pruned != NotPruned)
            return checkedNodeResult(pruned);
        if (p.probcutMinDepth && depth >= p.probcutMinDepth && !pos.incheck && !excluded
            && std::abs(beta) < MateReported) {
            if (const int cut = probCut(w, pos, beta, depth, ply, hashMove); cut != NotPruned)
                return checkedNodeResult(cut);
        }
    }

    // Step 4. Internal iterative deepening finds a first move where the table has none.
    Move childPv[MaxPv];
    if constexpr (PvNode) {
        if (!hashMove && depth > p.iidAboveDepth) {
            search<NodeKind::Pv>(w, pos, alpha, beta, depth - p.iidReduction, ply, childPv, 0);
            if (stopped(w)) return 0;
            hashMove = childPv[0];
        }
    }

    // Step 5. Moves. In check: every evasion. A shallow zero-window node far below beta (a
    // futility node) searches only captures and checks, starts from its evaluation and is never
    // scored as mate. Otherwise: every move, the hash move, captures and killers first.
    const int us = sideToMove(pos), them = us ^ 1;
    const bool futilityNode = !PvNode && !pos.incheck && depth <= p.futilityNodeMaxDepth
                           && eval + w.rules.futilityMargin[depth] < beta;
    MovePicker picker;
    startPicker(w, pos, picker, futilityNode ? PickCapturesChecks : PickAll, hashMove, killer1, killer2, ply);
    // The signed history, with the rows of the two moves before, where a rule reads it.
    int16_t* rows[2] = {nullptr, nullptr};
    if (w.rules.signedHistory) {
        continuationRows(w.signedHistory, pos, rows);
        if (p.contHistory) {
            picker.signedHistory = &w.signedHistory;
            picker.continuation[0] = rows[0];
            picker.continuation[1] = rows[1];
        }
    }
    const int moveLimit = PvNode ? 0 : moveCountLimit(p, depth, improving);
    int best = futilityNode ? eval : -Infinite;
    int moveCount = futilityNode ? 1 : 0;
    const Bitboard passedPush = passedPushBoard(pos);
    const int alphaIn = alpha;
    if (PvNode && tablebaseFloor > best) {
        best = tablebaseFloor;
        if (best > alpha) alpha = best;
    }

    // Step 6. The move loop.
    Position child;
    QuietMoves quiets;
    int lateCount = 0;
    bool futilityKnown = false;
    int futilityValue = 0;
    while (const Move m = pickerNext(picker)) {
        // Step 6.1. Make the move; an illegal one is dropped.
        if (m == excluded) continue;
        if (!makeSearchMove(w, pos, child, m, ply)) continue;
        moveCount++;

        int s = 0;
        const bool tactical = pos.incheck || isTactical(pos, m);
        // Step 6.2. A move that repeats a position scores 0 without a search.
        if (!isRepetition(child)) {
            // Step 6.3. Classify and extend: quiet moves are listed for the history; the extension
            // rules of the node's kind (node.h) decide what is searched deeper and what is
            // protected from pruning and reduction. A principal-variation node tests its hash
            // move for singularity where nothing else extends it, and so does a zero-window node
            // (singularZwMinDepth) whose stored lower bound is deep enough to stand for it.
            if (!tactical) addQuiet(quiets, child.moved, m);
            const MoveExtension ext = moveExtension<Kind>(pos, child, m, passedPush, tactical);
            int extension = ext.halfPlies;
            const bool protectedMove = ext.protectedMove;
            // The test searches this node's other moves, which take the child's ply state over
            // meanwhile: the child's own comes back after it.
            const bool singularTest = PvNode ? depth >= p.singularMinDepth
                                             : p.singularZwMinDepth && depth >= p.singularZwMinDepth
                                                   && !excluded && tableDepth >= depth - p.singularReduction
                                                   && (tableBound & BoundLower)
                                                   && std::abs(tableScore) < MateReported;
            if (singularTest && extension == 0 && m == hashMove) {
                const int bound = tableScore - p.singularMargin;
                const PlyState made = w.stack[ply + 1];
                const int v = zwSearch(w, pos, bound, depth - p.singularReduction, ply, childPv, m);
                if (stopped(w)) return 0;
                w.stack[ply + 1] = made;
                // A child whose king crossed the network's layout had its sums made with the move;
                // the test's own children wrote over them.
                if (w.net && made.accumulated) refreshAccumulator(*w.net, child, w.accumulators[ply + 1]);
                extension = v > bound ? 0 : PvNode ? 1 : p.singularZwExtension;
            }

            // Step 6.4. Zero-window nodes: move-count and futility pruning of quiet moves, and by
            // the selective rules' formula, history and exchange value once a move has been
            // searched; a move pruned by futility still raises best to the futility value, so that
            // the node's bound stays honest.
            const int history = w.rules.signedHistory && !tactical
                                  ? quietHistory(w.signedHistory, rows, us, child.moved, m)
                                  : 0;
            if (!PvNode && depth < p.pruningBelowDepth && !protectedMove && !tactical && m != hashMove) {
                const bool searchedOne = best > -MateReported;
                if (moveCount >= moveLimit && (!p.lmpMaxDepth || searchedOne)) continue;
                if (searchedOne && depth <= p.historyPruneMaxDepth
                    && history < -p.historyPruneMargin * depth / OnePly)
                    continue;
                if (searchedOne && depth <= p.seeQuietMaxDepth
                    && see(pos, m, 0) * 20 < -p.seeQuietMargin * depth)
                    continue;
                if (!futilityKnown) {
                    futilityValue = int(eval + w.rules.moveFutility[depth]);
                    futilityKnown = true;
                }
                if (futilityValue < beta) {
                    if (best < futilityValue) best = futilityValue;
                    continue;
                }
            }

            // Step 6.5. Late-move reduction of quiet, unprotected moves that are not killers (in a
            // principal-variation node of any later quiet, unprotected move once enough late moves
            // have passed): by the log10 table, or (lmrLogLog) by the log x log table of depth and
            // move number, less in a principal-variation node, more where the node did not improve,
            // and less the better the move's history. The mover's reductions along the line add up
            // in the child; a side already reduced less than its opponent is reduced by a half-ply
            // only.
            const bool late = m != killer1 && m != killer2 && !tactical && !protectedMove;
            if (late) lateCount++;
            const bool reducible =
                PvNode ? moveCount > 1 && !protectedMove && !tactical && lateCount > p.pvReductionAfterLateMoves
                       : late && lateCount > p.zwReductionAfterLateMoves;
            int reduction = 0;
            if (reducible && depth > p.reductionAboveDepth
                && (depth > p.threatTestMaxDepth || !moveThreatens(child))) {
                if (p.lmrLogLog) {
                    reduction = logLogReduction(w.rules, depth, moveCount, PvNode, improving, history);
                } else {
                    const int base = PvNode ? p.pvReductionBase : p.zwReductionBase;
                    reduction = int(base + lateMoveReduction(w.rules, lateCount));
                }
                uint8_t* redcount = w.stack[ply + 1].redcount;
                redcount[us] = uint8_t(redcount[us] + reduction);
                if (p.reductionBalance && reduction > 0 && redcount[us] < redcount[them]) reduction = 1;
            }

            // Step 6.6. Search. The first move of a principal-variation node gets the full window.
            // Every other move is tried with a zero window around alpha (a reduced move first, a
            // reduced fail low being done) and, in a principal-variation node, searched again
            // with the full window when it lands inside it.
            const int newDepth = depth - OnePly + extension;
            if (PvNode && moveCount == 1) {
                s = -search<NodeKind::Pv>(w, child, -beta, -alpha, newDepth, ply + 1, childPv, 0);
            } else {
                if (reduction) {
                    w.stack[ply + 1].reduced = 1;
                    s = -search<Zw>(w, child, -alpha - 1, -alpha, newDepth - reduction, ply + 1, childPv, 0);
                    w.stack[ply + 1].reduced = 0;
                    if (stopped(w)) return 0;
                    if (s <= alpha) continue;
                }
                s = -search<Zw>(w, child, -alpha - 1, -alpha, newDepth, ply + 1, childPv, 0);
                if (PvNode && !stopped(w) && alpha < s && s < beta)
                    s = -search<NodeKind::Pv>(w, child, -beta, -alpha, newDepth, ply + 1, childPv, 0);
            }
            if (stopped(w)) return 0;
        } else {
            childPv[0] = 0;
        }

        // Step 6.7. Raise best (and alpha, with the line); a fail high updates the killers and
        // ends the loop.
        if (s > best) {
            if (s > alpha) {
                copyPv(pv, m, childPv);
                alpha = s;
            }
            best = s;
            if (s >= beta) {
                recordFailHigh(w, pos, m, tactical, ply, quiets);
                break;
            }
        }
    }

    // Step 7. No legal move: mate in check, stalemate otherwise.
    if (stopped(w)) return 0;
    if (moveCount == 0) best = noMoveScore(pos, ply);

    // Step 8. A quiet fail high rewards its move's history and charges the quiet moves before it.
    if (quiets.cut) {
        updateHistory(w.history, us, quiets, depth, uint32_t(p.historyLimit));
        if (w.rules.signedHistory) updateSignedHistory(w.signedHistory, rows, us, quiets, depth);
    }

    // Step 9. Store: an upper bound (no move) at or below the window, a lower bound with the move
    // that proved it, an exact score inside the window (held under a loss the tables gave).
    if (PvNode && best > tablebaseCeiling) best = tablebaseCeiling;
    if (!excluded) {
        const int stored = scoreToTable(best, ply, w.tbScoreFloor);
        if (best <= alphaIn) store(w.table, pos.key, depth, stored, BoundUpper, 0);
        else if (best >= beta) store(w.table, pos.key, depth, stored, BoundLower, pv[0]);
        else store(w.table, pos.key, depth, stored, BoundExact, pv[0]);
    }
    return checkedNodeResult(best);
}

template int search<NodeKind::Pv>(Worker&, const Position&, int, int, int, int, Move*, Move);
template int search<NodeKind::NonPv>(Worker&, const Position&, int, int, int, int, Move*, Move);
