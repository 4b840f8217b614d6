#include "search/root.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "frame/cmdline.h"
#include "frame/output.h"
#include "movegen/picker.h"
#include "platform/platform.h"
#include "search/node.h"
#include "search/search.h"

namespace {

// A new best move is reported with its full line from this iteration on.
constexpr int ReportBestIteration = 5;

// Beyond this iteration, once a search has run this long, each root move is announced.
constexpr int CurrMoveIteration = 5;
constexpr double CurrMoveDelay = 0.25;

// A move whose iteration-1 score beats the next best by more than this is an easy move.
constexpr int EasyMoveMargin = 150;

// The root's extensions: a check by a whole ply, a passed-pawn push by a half-ply.
constexpr int RootCheckExtension = 2;

// The depth a root move's child is searched to.
int rootChildDepth(const Position& child, Move move, Bitboard passedPush, int depth) {
    const bool passed = child.moved == Pawn && (passedPush & bit(moveTo(move)));
    const int extension = child.incheck ? RootCheckExtension : passed ? 1 : 0;
    return depth - OnePly + extension;
}

}  // namespace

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

double searchElapsed() {
    const double elapsed = readClock(ClockMode) - Search.StartTime;
    return elapsed < 0 ? 0 : elapsed;
}

void reportLine(int iteration, int score, const Move* pv, double elapsed, char* text, int multipv) {
    char scoreWords[32];
    scoreText(score, scoreWords);
    if (multipv <= 1) std::memcpy(Search.ReportedPv, pv, sizeof Search.ReportedPv);
    pvToText(pv, text);
    const uint64_t nodes = Search.NodeCount;
    const uint64_t nps = elapsed > 0 ? uint64_t(double(nodes) / elapsed) : 0;
    // Whole milliseconds rounded up, so that no line says "time 0" (some GUIs drop such a line).
    const int ms = std::max(1, int(std::ceil(elapsed * 1000)));
    char lineWords[32] = "";
    if (multipv > 0) std::snprintf(lineWords, sizeof lineWords, " multipv %d", multipv);
    sendLine("info depth %d%s time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", iteration, lineWords,
             ms, nodes, scoreWords, nps, text);
}

void listRootMoves(const Position& pos) {
    SearchState& s = Search;
    MovePicker picker;
    pickerInit(pos, picker, PickAll, 0, 0, 0, s.History);
    s.RootCount = 0;
    Position child;
    while (const Move m = pickerNext(picker))
        if (makeLegalMove(pos, child, m) && s.RootCount < MaxRootMoves) s.RootList[s.RootCount++] = {m, 0};

    // "go searchmoves": only the listed moves, when any of them is legal here.
    if (s.SearchMoveCount == 0) return;
    int kept = 0;
    for (int i = 0; i < s.RootCount; i++) {
        const Move* end = s.SearchMoves + s.SearchMoveCount;
        if (std::find(static_cast<const Move*>(s.SearchMoves), end, s.RootList[i].move) != end)
            s.RootList[kept++] = s.RootList[i];
    }
    if (kept > 0) s.RootCount = kept;
}

int rootSearch(Position& pos, int depth, int alpha, int beta, Move* pv) {
    SearchState& s = Search;

    // Step 1. The root starts the reduction bookkeeping of every line.
    pos.redcount[White] = pos.redcount[Black] = 0;

    // Step 2. Announce the iteration and poll.
    const int iteration = depth / OnePly;
    const bool reportMoves =
        iteration > CurrMoveIteration && Quiet == 0 && readClock(ClockMode) - s.StartTime > CurrMoveDelay;
    sendLine("info depth %d\n", iteration);
    s.BestMoveChanges = 0;
    if (pollStops()) return 0;
    pv[0] = 0;

    // Step 3. Iteration 1 lists the legal moves in picker order; the node count starts after it.
    Position child;
    if (iteration == 1) {
        listRootMoves(pos);
        s.NodeCount = 0;
    }

    // Step 4. Search the list: the first move (and every move at iteration 1) with the full window,
    // the others with a zero window, searched again in full when they land inside the window.
    const Bitboard passedPush = passedPushBoard(pos);
    int best = -Infinite, legal = 0;
    Move childPv[MaxPv];
    for (int i = 0; i < s.RootCount; i++) {
        if (s.StopFlag) return 0;
        const Move m = s.RootList[i].move;
        if (!makeSearchMove(pos, child, m)) continue;
        legal++;
        if (reportMoves) {
            char text[6];
            moveText(m, text);
            sendLine("info currmove %s currmovenumber %d\n", text, legal);
        }

        int score = 0;
        childPv[0] = 0;
        if (!isRepetition(child)) {
            const int newDepth = rootChildDepth(child, m, passedPush, depth);
            if (iteration == 1) {
                score = -pvSearch(child, -Infinite, Infinite, newDepth, 1, childPv);
                s.RootList[i].score = score;
            } else if (legal == 1) {
                score = -pvSearch(child, -beta, -alpha, newDepth, 1, childPv);
            } else {
                score = -zwSearch(child, -alpha, newDepth, 1, childPv, 0);
                if (!s.StopFlag && alpha < score && score < beta)
                    score = -pvSearch(child, -beta, -alpha, newDepth, 1, childPv);
            }
            if (s.StopFlag) return 0;
        }

        // Step 5. A new best move is reported and raises alpha.
        if (score > best) {
            copyPv(pv, m, childPv);
            s.BestMoveChanges++;
            if (iteration >= ReportBestIteration) {
                char text[MaxPv * 6 + 1];
                reportLine(iteration, score, pv, searchElapsed(), text);
            }
            best = score;
            if (score >= beta) break;
            if (score > alpha) alpha = score;
        }
    }

    // Step 6. No legal move: mate in check, stalemate otherwise.
    if (s.StopFlag) return 0;
    if (legal == 0) return pos.incheck ? -MateScore : 0;

    // Step 7. Order the list for the next iteration. After iteration 1 by score (equal scores keep
    // their generation order): a single legal move, or one far better than the rest, is an easy
    // move. After the others the best move moves to the front.
    if (iteration == 1) {
        for (int i = 1; i < s.RootCount; i++) {
            const RootMove r = s.RootList[i];
            int j = i;
            for (; j > 0 && s.RootList[j - 1].score < r.score; j--) s.RootList[j] = s.RootList[j - 1];
            s.RootList[j] = r;
        }
        const bool easy = s.RootCount == 1 || s.RootList[0].score - EasyMoveMargin > s.RootList[1].score;
        s.EasyMove = easy ? s.RootList[0].move : 0;
    } else {
        int i = 0;
        while (i < s.RootCount && s.RootList[i].move != pv[0]) i++;
        if (i < s.RootCount) {
            const RootMove r = s.RootList[i];
            for (; i > 0; i--) s.RootList[i] = s.RootList[i - 1];
            s.RootList[0] = r;
        }
    }
    return best;
}

int rootSearchLines(Position& pos, int depth, int lines, Move (*pvs)[MaxPv], int* scores) {
    SearchState& s = Search;
    pos.redcount[White] = pos.redcount[Black] = 0;
    const int iteration = depth / OnePly;
    sendLine("info depth %d\n", iteration);
    s.BestMoveChanges = 0;
    if (pollStops()) return 0;
    if (iteration == 1) {
        listRootMoves(pos);
        s.NodeCount = 0;
        s.EasyMove = 0;  // with several lines wanted no move is easy
    }
    if (s.RootCount == 0) {
        scores[0] = pos.incheck ? -MateScore : 0;
        pvs[0][0] = 0;
        return 1;
    }

    // Line k is the best of the moves not in the lines before it: the move of the same line last
    // iteration first with the full window, the others with a zero window against the best so far.
    const Move previousBest = s.RootList[0].move;
    const Bitboard passedPush = passedPushBoard(pos);
    const int count = std::min(lines, s.RootCount);
    Position child;
    Move childPv[MaxPv];
    for (int k = 0; k < count; k++) {
        int best = -Infinite, bestIndex = k;
        for (int i = k; i < s.RootCount; i++) {
            const Move m = s.RootList[i].move;
            if (!makeSearchMove(pos, child, m)) continue;
            int score = 0;
            childPv[0] = 0;
            if (!isRepetition(child)) {
                const int newDepth = rootChildDepth(child, m, passedPush, depth);
                if (best == -Infinite) {
                    score = -pvSearch(child, -Infinite, Infinite, newDepth, 1, childPv);
                } else {
                    score = -zwSearch(child, -best, newDepth, 1, childPv, 0);
                    if (!s.StopFlag && score > best)
                        score = -pvSearch(child, -Infinite, -best, newDepth, 1, childPv);
                }
            }
            if (s.StopFlag) return 0;
            if (score > best) {
                best = score;
                bestIndex = i;
                copyPv(pvs[k], m, childPv);
            }
        }
        scores[k] = best;
        // The line's move takes place k; the moves it passes keep their order.
        const RootMove r = s.RootList[bestIndex];
        for (int i = bestIndex; i > k; i--) s.RootList[i] = s.RootList[i - 1];
        s.RootList[k] = r;
    }
    // A zero-window test and a full search need not agree, so a later line can come out better
    // than an earlier one: the lines are sorted, best first (equal scores keep their order).
    for (int k = 1; k < count; k++) {
        const RootMove r = s.RootList[k];
        const int score = scores[k];
        Move line[MaxPv];
        std::memcpy(line, pvs[k], sizeof line);
        int j = k;
        for (; j > 0 && scores[j - 1] < score; j--) {
            s.RootList[j] = s.RootList[j - 1];
            scores[j] = scores[j - 1];
            std::memcpy(pvs[j], pvs[j - 1], sizeof line);
        }
        s.RootList[j] = r;
        scores[j] = score;
        std::memcpy(pvs[j], line, sizeof line);
    }
    s.BestMoveChanges = iteration == 1 || s.RootList[0].move == previousBest ? 1 : 2;
    return count;
}
