#include "search/think.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "board/display.h"
#include "board/move.h"
#include "board/psq.h"
#include "eval/pawn_table.h"
#include "frame/cmdline.h"
#include "frame/log.h"
#include "frame/output.h"
#include "platform/platform.h"
#include "search/node.h"
#include "search/root.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/tt.h"

namespace {

// Iteration k searches 2k + 1 half-plies.
constexpr int FirstIterationDepth = OnePly + 1;

// When to stop between iterations, as shares of the target time: an easy move (after iteration
// EasyMoveIteration) once EasyMoveShare of it is used; a best move that did not change during the
// iteration past StableShare; one that changed past UnstableShare.
constexpr int EasyMoveIteration = 6;
constexpr double EasyMoveShare = 0.064;
constexpr double StableShare = 0.65;
constexpr double UnstableShare = 2.5;

// The lines of the iteration running and of the last one completed, when several are searched.
Move LinePv[MaxLines][MaxPv], CompletedPv[MaxLines][MaxPv];
int LineScore[MaxLines], CompletedScore[MaxLines];

int CompletedLines, CompletedIteration;

// Mate in how many moves a score announces, 0 when it is no mate for the side to move.
int mateMoves(int score) { return score > MateReported ? (MateScore - score) / 2 + 1 : 0; }

// The info lines of a completed iteration that found several lines: each of the first reported
// with its number, or line 1 alone when one is reported. The lines are kept for the weaker
// player's pick; text receives line 1's moves.
void reportLines(int iteration, int found, int reported, double elapsed, char* text) {
    if (reported > 1) {
        char other[MaxPv * 6 + 1];
        for (int k = 0; k < found && k < reported; k++)
            reportLine(iteration, LineScore[k], LinePv[k], elapsed, k ? other : text, k + 1);
    } else {
        reportLine(iteration, LineScore[0], LinePv[0], elapsed, text);
    }
    std::memcpy(CompletedPv, LinePv, sizeof CompletedPv);
    std::memcpy(CompletedScore, LineScore, sizeof CompletedScore);
    CompletedLines = found;
    CompletedIteration = iteration;
}

// A weaker player picks its move among the lines of the last completed iteration (reported as
// the line bestmove comes from), and takes its time over it as a person would: the move goes out
// once a share of the target has passed. Returns the score of the line picked.
int finishAsWeakerPlayer(int score, int limit, double target, char* text) {
    SearchState& s = Search;
    if (s.Weaker.Lines > 1 && CompletedLines > 1) {
        const int pick = pickWeakerLine(CompletedScore, CompletedLines, s.Weaker, s.RandomState);
        if (pick > 0) {
            reportLine(CompletedIteration, CompletedScore[pick], CompletedPv[pick], searchElapsed(), text);
            score = CompletedScore[pick];
        }
    }
    if (s.Weaker.HoldShare > 0 && limit == TimedIterations && target < NoTimeLimit && InputHook) {
        if (s.NodesSpent) s.StopFlag = 0;  // the budget ended the search; a "stop" ends the wait
        const double holdUntil = s.StartTime + s.Weaker.HoldShare * target;
        while (!s.StopFlag && readClock(ClockMode) < holdUntil && readClock(ClockMode) < s.TimeLimit) {
            InputHook();
            waitForInput();
        }
    }
    return score;
}

}  // namespace

int think(Position& pos, double target, int limit, double hardLimit) {
    SearchState& s = Search;

    // Step 1. Per-search state: no stop, no killers, nothing reported yet. The root's running sums
    // are recomputed, since a personality may have changed the square values since the position
    // was set. The first search after start-up (or after the table was turned on) also empties
    // the table and the history; every search starts a new table generation.
    bool timeUp = false;
    s.StopFlag = 0;
    s.NodesSpent = 0;
    s.PollMask = pollMask(s.FineTimeCheck, s.NodeLimit != NoNodeLimit);
    s.QuietKillers = {};
    s.EvasionKillers = {};
    if (s.ClearAtNextSearch) clearHistory(s.History);
    computePsqPhase(pos);
    if (tablePresent(TT)) {
        if (s.ClearAtNextSearch) {
            clear(TT);
            s.ClearAtNextSearch = 0;
        }
        nextAge(TT);
    }
    std::memset(s.ReportedPv, 0, sizeof s.ReportedPv);
    s.RootCount = 0;

    // Step 2. The clock and the checkpoints.
    s.StartTime = readClock(ClockMode);
    s.TimeLimit = s.StartTime + hardLimit;
    const double easyTime = s.StartTime + EasyMoveShare * target;
    const double stableTime = s.StartTime + StableShare * target;
    const double unstableTime = s.StartTime + UnstableShare * target;
    s.Infinite = limit == InfiniteIterations;

    // Step 3. The log's header: the board and the iteration table's head.
    showBoard(pos);
    writeLog("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    writeLog(
        "-----  --------  ------------  --------  -------   -------------------------------------------------\n");

    // Step 4. Iterations, each reported in the log and to the GUI, until the time, a mate or the
    // iteration limit ends them. A ponder search goes on past its time until "ponderhit". With
    // several lines wanted (MultiPV, or a weaker player choosing among them) each iteration
    // finds them all and reports as many as the GUI asked for.
    Move pv[MaxPv];
    char line[MaxPv * 6 + 1];
    int score = 0;
    const int reported = s.MultiPv > 1 ? s.MultiPv : 1;
    const int lines = s.Weaker.Lines > reported ? s.Weaker.Lines : reported;
    CompletedLines = 0;
    for (int depth = FirstIterationDepth, iteration = 1;; depth += OnePly, iteration++) {
        int found = 1;
        if (lines > 1) {
            found = rootSearchLines(pos, depth, lines, LinePv, LineScore);
            score = LineScore[0];
            std::memcpy(pv, LinePv[0], sizeof pv);
        } else {
            score = rootSearch(pos, depth, -Infinite, Infinite, pv);
        }
        if (pv[0] != s.EasyMove) s.EasyMove = 0;
        if (s.StopFlag) break;

        const double elapsed = searchElapsed();
        if (lines > 1) reportLines(iteration, found, reported, elapsed, line);
        else reportLine(iteration, score, pv, elapsed, line);
        writeLog("%5d  %8.1f  %12" PRIu64 "  %8.1f  %7.2f   %s\n", iteration, elapsed, s.NodeCount,
                 double(s.NodeCount) * 0.001 / (elapsed + 0.01), score * 0.01, line);

        if (!timeUp) {
            const double now = readClock(ClockMode);
            if ((iteration > EasyMoveIteration && s.EasyMove && now >= easyTime)
                || (now > stableTime && s.BestMoveChanges == 1)
                || (now > unstableTime && s.BestMoveChanges > 1))
                timeUp = true;
        }
        // "go mate": a mate short enough ends the search and answers at once, infinite or not.
        if (s.MateLimit > 0 && mateMoves(score) > 0 && mateMoves(score) <= s.MateLimit) {
            s.Infinite = 0;
            break;
        }
        if (!s.PonderFlag && timeUp) break;
        if (std::abs(score) > MateBound) break;
        if (iteration >= limit) break;
    }

    score = finishAsWeakerPlayer(score, limit, target, line);

    // Step 5. The total time in the log.
    double total = readClock(ClockMode) - s.StartTime;
    if (total < 0) total = 0;
    writeLog("Total move time %8.1f\n", total);

    // Step 6. A ponder or infinite search holds its bestmove until "stop" (or, pondering,
    // "ponderhit"). With nobody to send them it does not wait.
    if (InputHook) {
        while (!s.StopFlag && (s.Infinite || s.PonderFlag)) {
            InputHook();
            waitForInput();
        }
    }

    // Step 7. Pawn-table statistics in the log.
    if (LogFile) {
        writeLog("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n",
                 PawnHits, PawnProbes, PawnProbes ? 100.0 * double(PawnHits) / double(PawnProbes) : 0.0);
    }

    // Step 8. bestmove, with the reply expected from the same reported line. A search stopped
    // before its first iteration completed still answers with a legal move, also when the stop
    // came before the root had listed its moves.
    if (!s.ReportedPv[0] && s.RootCount == 0) listRootMoves(pos);
    char best[6] = "0000", ponder[6] = "";
    if (s.ReportedPv[0]) moveText(s.ReportedPv[0], best);
    else if (s.RootCount > 0) moveText(s.RootList[0].move, best);
    if (s.ReportedPv[0] && s.ReportedPv[1]) moveText(s.ReportedPv[1], ponder);
    if (ponder[0]) {
        sendLine("bestmove %s ponder %s\n", best, ponder);
        writeLog("bestmove %s ponder %s\n", best, ponder);
    } else {
        writeLog("bestmove %s\n", best);
        sendLine("bestmove %s\n", best);
    }
    s.Infinite = 0;
    s.FineTimeCheck = 0;
    s.PollMask = PollInterval - 1;
    return score;
}
