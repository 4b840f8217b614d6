#include "search/think.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "board/display.h"
#include "board/move.h"
#include "eval/pawn_table.h"
#include "frame/cmdline.h"
#include "frame/log.h"
#include "frame/output.h"
#include "movegen/makemove.h"
#include "platform/platform.h"
#include "search/node.h"
#include "search/root.h"
#include "search/state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/uci.h"

double SearchStart;
int SearchIsInfinite;
int FineTimeCheck;
int ClearAtNextSearch = 1;

int think(Position& pos, double target, int limit, double hardLimit) {
    // Steps 1 to 4. Per-search state.
    bool timeUp = false;
    StopFlag = 0;
    std::memset(QuietKiller1, 0, sizeof QuietKiller1);
    std::memset(QuietKiller2, 0, sizeof QuietKiller2);
    std::memset(EvasionKiller1, 0, sizeof EvasionKiller1);
    std::memset(EvasionKiller2, 0, sizeof EvasionKiller2);
    if (ClearAtNextSearch) {
        std::memset(HistoryGood, 0, sizeof HistoryGood);
        std::memset(HistoryBad, 0, sizeof HistoryBad);
    }
    computePsqPhase(pos);
    if (Hash != 0) {
        if (ClearAtNextSearch) {
            clear(TT);
            ClearAtNextSearch = 0;
        }
        nextAge(TT);
    }
    std::memset(ReportedPv, 0, sizeof ReportedPv);
    std::strcpy(BestMoveText, "0000");
    RootCount = 0;

    // Step 5. Clock and checkpoints.
    SearchStart = readClock(ClockMode);
    TimeLimit = SearchStart + hardLimit;
    const double easyTime = SearchStart + 0.064 * target;
    const double firstSoft = SearchStart + 0.65 * target;
    const double secondSoft = SearchStart + 2.5 * target;
    SearchIsInfinite = limit == InfiniteIterations;

    // Step 6. Log header.
    showBoard(pos);
    writeLog("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    writeLog("-----  --------  ------------  --------  -------   -------------------------------------------------\n");

    // Step 7. Iterations.
    Move pv[MaxPv];
    char line[MaxPv * 6 + 1], score_[32];
    int score = 0;
    for (int depth = 3, iteration = 1;; depth += 2, iteration++) {
        score = rootSearch(pos, depth, -Infinite, Infinite, pv);
        if (pv[0] != EasyMove) EasyMove = 0;
        if (StopFlag) break;

        double elapsed = readClock(ClockMode) - SearchStart;
        if (elapsed < 0) elapsed = 0;
        std::memcpy(ReportedPv, pv, sizeof ReportedPv);
        pvToText(pv, line);
        writeLog("%5d  %8.1f  %12" PRIu64 "  %8.1f  %7.2f   %s\n", iteration, elapsed, NodeCount,
                 double(NodeCount) * 0.001 / (elapsed + 0.01), score * 0.01, line);
        scoreText(score, score_);
        sendLine("info depth %d time %d nodes %" PRIu64 " score %s nps %" PRIu64 " pv %s\n", iteration,
                 int(elapsed * 1000), NodeCount, score_,
                 elapsed > 0 ? uint64_t(double(NodeCount) / elapsed) : uint64_t(0), line);

        if (!timeUp) {
            const double now = readClock(ClockMode);
            if ((iteration > 6 && EasyMove && now >= easyTime) || (now > firstSoft && BestMoveChanges == 1)
                || (now > secondSoft && BestMoveChanges > 1))
                timeUp = true;
        }
        if (!PonderFlag && timeUp) break;
        if (std::abs(score) > MateBound) break;
        if (iteration >= limit) break;
    }

    // Step 8. Total time.
    double total = readClock(ClockMode) - SearchStart;
    if (total < 0) total = 0;
    writeLog("Total move time %8.1f\n", total);

    // Step 9. A ponder or infinite search holds its bestmove until "stop" (or "ponderhit").
    if (PonderFlag || SearchIsInfinite) {
        while (!StopFlag && !(limit != InfiniteIterations && !PonderFlag) && !InputEnded) {
            uciPoll();
            sleepOneMs();
        }
    }

    // Step 10. Pawn-table statistics.
    if (LogFile) {
        writeLog("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n", PawnHits,
                 PawnProbes, PawnProbes ? 100.0 * double(PawnHits) / double(PawnProbes) : 0.0);
    }

    // Step 11. bestmove, with the reply expected from the same reported line.
    // A search stopped before its first iteration completed still answers with a legal move.
    char best[6] = "0000", ponder[6] = "";
    if (ReportedPv[0]) moveText(ReportedPv[0], best);
    else if (RootCount > 0) moveText(RootList[0].move, best);
    if (ReportedPv[0] && ReportedPv[1]) moveText(ReportedPv[1], ponder);
    if (ponder[0]) {
        sendLine("bestmove %s ponder %s\n", best, ponder);
        writeLog("bestmove %s ponder %s\n", best, ponder);
    } else {
        writeLog("bestmove %s\n", best);
        sendLine("bestmove %s\n", best);
    }
    SearchIsInfinite = 0;
    FineTimeCheck = 0;
    return score;
}
