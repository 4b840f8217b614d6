#include "search/root.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "frame/cmdline.h"
#include "frame/output.h"
#include "movegen/check.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "platform/platform.h"
#include "search/node.h"
#include "search/search.h"
#include "search/think.h"

RootMove RootList[255];
int RootCount;
int BestMoveChanges;
Move EasyMove;
Move ReportedPv[64];

namespace {

Position RootChild;

uint64_t nodesPerSecond(double elapsed) {
    return elapsed > 0 ? uint64_t(double(NodeCount) / elapsed) : 0;
}

// The full info line of a new best move.
void reportBest(int iteration, int score, const Move* pv) {
    double elapsed = readClock(ClockMode) - SearchStart;
    if (elapsed < 0) elapsed = 0;
    char score_[32], line[MaxPv * 6 + 1];
    scoreText(score, score_);
    std::memcpy(ReportedPv, pv, sizeof ReportedPv);
    pvToText(pv, line);
    sendLine("info depth %d time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", iteration,
             int(elapsed * 1000), NodeCount, score_, nodesPerSecond(elapsed), line);
}

}  // namespace

void scoreText(int score, char* text) {
    if (std::abs(score) > MateReported) {
        const int moves = score > 0 ? (MateScore - score) / 2 + 1 : -((31999 - std::abs(score)) / 2) - 1;
        std::snprintf(text, 32, "mate %d", moves);
    } else {
        std::snprintf(text, 32, "cp %d", score);
    }
}

int rootSearch(Position& pos, int depth, int alpha, int beta, Move* pv) {
    // Step 1. The root starts the reduction bookkeeping.
    pos.reduction = 0;
    pos.redcount[0] = pos.redcount[1] = 0;

    // Step 2. Reporting, poll.
    const int iteration = depth / 2;
    const bool reportMoves = iteration > 5 && Quiet == 0 && readClock(ClockMode) - SearchStart > 0.25;
    sendLine("info depth %d\n", iteration);
    BestMoveChanges = 0;
    if (pollStops()) return 0;
    pv[0] = 0;

    const int us = pos.ctm & 1, them = us ^ 1;

    // Step 3. Iteration 1 builds the list of legal moves in picker order.
    if (iteration == 1) {
        MovePicker picker;
        pickerInit(pos, picker, PickAll, 0, 0, 0);
        RootCount = 0;
        while (const Move m = pickerNext(picker)) {
            makeMove(pos, RootChild, m);
            if (kingAttacked(RootChild, us)) {
                NodeCount--;
                continue;
            }
            if (RootCount < 255) RootList[RootCount++] = {m, 0};
        }
        NodeCount = 0;
    }

    // Steps 4 and 5. Search the list.
    const Bitboard passedPush = passedPushBoard(pos);
    int best = -Infinite, legal = 0;
    Move childPv[MaxPv];
    for (int i = 0; i < RootCount; i++) {
        if (StopFlag) return 0;
        const Move m = RootList[i].move;
        makeMove(pos, RootChild, m);
        if (kingAttacked(RootChild, us)) {
            NodeCount--;
            continue;
        }
        RootChild.incheck = kingAttacked(RootChild, them);
        legal++;
        if (reportMoves) {
            char text[6];
            moveText(m, text);
            sendLine("info currmove %s currmovenumber %d\n", text, legal);
        }

        int s = 0;
        childPv[0] = 0;
        if (!isRepetition(RootChild)) {
            const int extension = RootChild.incheck ? 2
                                  : (RootChild.moved == Pawn && (passedPush & bit(moveTo(m)))) ? 1 : 0;
            const int newDepth = depth - 2 + extension;
            if (iteration == 1) {
                s = -pvSearch(RootChild, -Infinite, Infinite, newDepth, 1, childPv);
                RootList[i].score = s;
            } else if (legal == 1) {
                s = -pvSearch(RootChild, -beta, -alpha, newDepth, 1, childPv);
            } else {
                s = -zwSearch(RootChild, -alpha, newDepth, 1, childPv, 0);
                if (!StopFlag && alpha < s && s < beta)
                    s = -pvSearch(RootChild, -beta, -alpha, newDepth, 1, childPv);
            }
            if (StopFlag) return 0;
        }

        if (s > best) {
            copyPv(pv, m, childPv);
            BestMoveChanges++;
            if (iteration >= 5) reportBest(iteration, s, pv);
            best = s;
            if (s >= beta) break;
            if (s > alpha) alpha = s;
        }
    }

    // Steps 7 to 10.
    if (StopFlag) return 0;
    if (legal == 0) return pos.incheck ? -MateScore : 0;
    if (iteration == 1) {
        // Stable: equal scores keep their generation order.
        for (int i = 1; i < RootCount; i++) {
            const RootMove r = RootList[i];
            int j = i;
            for (; j > 0 && RootList[j - 1].score < r.score; j--) RootList[j] = RootList[j - 1];
            RootList[j] = r;
        }
        // A single legal move, or one far better than the rest, is an easy move.
        EasyMove = (RootCount == 1 || RootList[0].score - 150 > RootList[1].score) ? RootList[0].move : 0;
    } else {
        int i = 0;
        while (i < RootCount && RootList[i].move != pv[0]) i++;
        if (i < RootCount) {
            const RootMove r = RootList[i];
            for (; i > 0; i--) RootList[i] = RootList[i - 1];
            RootList[0] = r;
        }
    }
    return best;
}
