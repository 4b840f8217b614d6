#include "search/root.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "frame/output.h"
#include "movegen/picker.h"
#include "platform/platform.h"
#include "search/node.h"
#include "search/search.h"

void searchReply(const Worker& w, const char* format, ...) {
    if (w.index != 0 || w.control->silent) return;
    char text[MaxPv * 6 + 256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sendLine("%s", text);
}

void scoreText(int score, char* text) {
    if (std::abs(score) > MateReported) {
        // Plies to the mate become moves: mating in 1, 3, 5 plies is mate 1, 2, 3; being mated in
        // 2, 4, 6 plies is mate -1, -2, -3.
        const int plies = MateScore - std::abs(score);
        const int moves = score > 0 ? plies / 2 + 1 : -((plies - 1) / 2) - 1;
        std::snprintf(text, 32, "mate %d", moves);
    } else {
        std::snprintf(text, 32, "cp %d", score);
    }
}

void reportLine(Worker& w, int iteration, int score, const Move* pv, double elapsed, char* text, int multipv) {
    // A root in the Syzygy tables reports their result, unless the search has found a mate.
    const SearchControl& c = *w.control;
    if (c.tablebaseRoot.ranked && std::abs(score) <= MateReported) score = c.tablebaseRoot.score;
    char scoreWords[32];
    scoreText(score, scoreWords);
    if (multipv <= 1) std::memcpy(w.reportedPv, pv, sizeof w.reportedPv);
    pvToText(pv, text);
    const uint64_t nodes = searchedNodes(w);
    const uint64_t nps = elapsed > 0 ? uint64_t(double(nodes) / elapsed) : 0;
    // Whole milliseconds rounded up, so that no line says "time 0" (some GUIs drop such a line).
    const int ms = std::max(1, int(std::ceil(elapsed * 1000)));
    char lineWords[32] = "";
    if (multipv > 0) std::snprintf(lineWords, sizeof lineWords, " multipv %d", multipv);
    // The tables' hits only where the search has tables: the other replies stay as they were.
    char hitWords[40] = "";
    if (c.limits.tablebases.men)
        std::snprintf(hitWords, sizeof hitWords, " tbhits %" PRIu64, searchedTbHits(w));
    searchReply(w, "info depth %d%s time %d nodes %" PRIu64 " score %s nps %" PRIu64 "%s pv %s\n", iteration,
                lineWords, ms, nodes, scoreWords, nps, hitWords, text);
}

void setRoot(Worker& w, const Position& root) {
    w.stack[0] = {};
    w.stack[0].psq = psqSum(root, *w.eval);
    w.stack[0].staticEval = NoStaticEval;
    if (w.net) {
        refreshAccumulator(*w.net, root, w.accumulators[0]);
        w.stack[0].accumulated = true;
    }
}

void listRootMoves(Worker& w, const Position& pos) {
    const SearchLimits& limits = w.control->limits;
    MovePicker picker;
    pickerInit(pos, picker, PickAll, 0, 0, 0, w.history);
    w.rootCount = 0;
    Position child;
    while (const Move m = pickerNext(picker))
        if (makeSearchMove(w, pos, child, m, 0) && w.rootCount < MaxRootMoves)
            w.rootMoves[w.rootCount++] = {m, 0};

    // "go searchmoves": only the listed moves, when any of them is legal here.
    if (limits.searchMoveCount > 0) {
        int kept = 0;
        const Move* const end = limits.searchMoves + limits.searchMoveCount;
        for (int i = 0; i < w.rootCount; i++)
            if (std::find(limits.searchMoves, end, w.rootMoves[i].move) != end)
                w.rootMoves[kept++] = w.rootMoves[i];
        if (kept > 0) w.rootCount = kept;
    }

    // A root in the Syzygy tables: only the moves that keep its result (among the search moves).
    const TablebaseRoot& tables = w.control->tablebaseRoot;
    if (!tables.ranked) return;
    int kept = 0;
    const Move* const end = tables.kept + tables.keptCount;
    for (int i = 0; i < w.rootCount; i++)
        if (std::find(tables.kept, end, w.rootMoves[i].move) != end) w.rootMoves[kept++] = w.rootMoves[i];
    if (kept > 0) w.rootCount = kept;
}

namespace {

// Moves the root list's entry at index to place k; the entries it passes keep their order.
void moveToPlace(Worker& w, int index, int k) {
    const RootMove r = w.rootMoves[index];
    for (int i = index; i > k; i--) w.rootMoves[i] = w.rootMoves[i - 1];
    w.rootMoves[k] = r;
}

// After iteration 1 of the plain search: the list ordered by the full-window scores (equal
// scores keep their generation order); a single legal move, or one far better than the rest, is
// an easy move.
void orderByFirstScores(Worker& w) {
    for (int i = 1; i < w.rootCount; i++) {
        const RootMove r = w.rootMoves[i];
        int j = i;
        for (; j > 0 && w.rootMoves[j - 1].score < r.score; j--) w.rootMoves[j] = w.rootMoves[j - 1];
        w.rootMoves[j] = r;
    }
    const bool easy = w.rootCount == 1 || w.rootMoves[0].score - EasyMoveMarginCp > w.rootMoves[1].score;
    w.easyMove = easy ? w.rootMoves[0].move : 0;
}

// A zero-window test and a full search need not agree, so a later line can come out better than
// an earlier one: the lines (and their root entries) are sorted, best first (equal scores keep
// their order).
void sortLines(Worker& w, int count) {
    for (int k = 1; k < count; k++) {
        const RootMove r = w.rootMoves[k];
        const RootLine line = w.lines[k];
        int j = k;
        for (; j > 0 && w.lines[j - 1].score < line.score; j--) {
            w.rootMoves[j] = w.rootMoves[j - 1];
            w.lines[j] = w.lines[j - 1];
        }
        w.rootMoves[j] = r;
        w.lines[j] = line;
    }
}

// The first move of the plain search within a window around the last iteration's score
// (aspirationWindow), each failure widening the window on its side twice as far, until the score
// lands inside it or the window reaches the score range's end.
int aspiratedSearch(Worker& w, const Position& child, int depth, int expected, Move* childPv) {
    int delta = w.rules.p.aspirationWindow;
    int alpha = std::max(expected - delta, -Infinite), beta = std::min(expected + delta, Infinite);
    for (;;) {
        const int score = -pvSearch(w, child, -beta, -alpha, depth, 1, childPv);
        if (stopped(w)) return 0;
        delta *= 2;
        if (score <= alpha && alpha > -Infinite) alpha = std::max(score - delta, -Infinite);
        else if (score >= beta && beta < Infinite) beta = std::min(score + delta, Infinite);
        else return score;
    }
}

}  // namespace

int rootSearch(Worker& w, Position& pos, int depth, int lines) {
    const SearchControl& c = *w.control;
    const bool single = lines == 1;

    // Step 1. The root starts the reduction bookkeeping of every line.
    w.stack[0].redcount[White] = w.stack[0].redcount[Black] = 0;

    // Step 2. Announce the iteration and poll.
    const int iteration = depth / OnePly;
    const bool reportMoves = single && w.index == 0 && iteration > CurrMoveAfterIteration && !c.limits.quiet
                          && elapsedSeconds(c.time) > CurrMoveDelaySeconds;
    searchReply(w, "info depth %d\n", iteration);
    w.bestMoveChanges = 0;
    if (pollStops(w)) return 0;
    w.lines[0].pv[0] = 0;

    // Step 3. Iteration 1 lists the legal moves in picker order; the node count starts after it.
    // With several lines wanted no move is easy.
    if (iteration == 1) {
        listRootMoves(w, pos);
        w.nodes = 0;
        if (!single) w.easyMove = 0;
    }
    if (w.rootCount == 0) {
        w.lines[0].score = noMoveScore(pos, 0);
        return 1;
    }

    // Step 4. Line k is the best of the moves not in the lines before it: the move in place k
    // first with the full window, the others with a zero window against the best so far, searched
    // again in full when they beat it. Iteration 1 of the plain search gives every move the full
    // window, and its score orders the list. A root drawn by the fifty-move rule (and not mated:
    // it has moves) scores every move 0 without a search: the game is over, whatever a capture or
    // a pawn move would start afresh.
    const Move previousBest = w.rootMoves[0].move;
    const bool everyMoveInFull = single && iteration == 1;
    // The last iteration's score of the plain search, when the rules aspirate to it and it is no mate.
    const int expected = w.lines[0].score;
    const bool aspirate = single && w.rules.p.aspirationWindow > 0
                       && iteration >= w.rules.p.aspirationMinIteration && std::abs(expected) < MateReported;
    const bool drawn = drawnByClock(pos);
    const Bitboard passedPush = passedPushBoard(pos);
    const int count = std::min(lines, w.rootCount);
    Position child;
    Move childPv[MaxPv];
    for (int k = 0; k < count; k++) {
        RootLine& line = w.lines[k];
        int best = -Infinite, bestIndex = k, legal = 0;
        for (int i = k; i < w.rootCount; i++) {
            if (stopped(w)) return 0;
            const Move m = w.rootMoves[i].move;
            if (!makeSearchMove(w, pos, child, m, 0)) continue;
            legal++;
            if (reportMoves) {
                char text[6];
                moveText(m, text);
                searchReply(w, "info currmove %s currmovenumber %d\n", text, legal);
            }

            int score = 0;
            childPv[0] = 0;
            if (!drawn && !isRepetition(child)) {
                const int newDepth = depth - OnePly + rootExtension(w.rules.p, child, m, passedPush);
                if (aspirate && best == -Infinite) {
                    score = aspiratedSearch(w, child, newDepth, expected, childPv);
                } else if (everyMoveInFull || best == -Infinite) {
                    score = -pvSearch(w, child, -Infinite, Infinite, newDepth, 1, childPv);
                    if (everyMoveInFull) w.rootMoves[i].score = score;
                } else {
                    score = -zwSearch(w, child, -best, newDepth, 1, childPv, 0);
                    if (!stopped(w) && score > best)
                        score = -pvSearch(w, child, -Infinite, -best, newDepth, 1, childPv);
                }
                if (stopped(w)) return 0;
            }

            // Step 5. A new best move of the line; in the plain search it counts as a change of
            // mind and is reported.
            if (score > best) {
                best = score;
                bestIndex = i;
                copyPv(line.pv, m, childPv);
                if (single) {
                    w.bestMoveChanges++;
                    if (iteration >= ReportBestFromIteration && w.index == 0) {
                        char text[MaxPv * 6 + 1];
                        reportLine(w, iteration, score, line.pv, elapsedSeconds(c.time), text);
                    }
                }
            }
        }
        line.score = best;
        if (!everyMoveInFull) moveToPlace(w, bestIndex, k);
    }

    // Step 6. Order the list for the next iteration (the plain search's first one by its scores),
    // and with several lines sort them and count a change of mind when line 1's move changed.
    if (everyMoveInFull) orderByFirstScores(w);
    if (!single) {
        sortLines(w, count);
        w.bestMoveChanges = iteration == 1 || w.rootMoves[0].move == previousBest ? 1 : 2;
    }
    return count;
}
