#include "search/think.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "board/display.h"
#include "board/move.h"
#include "frame/log.h"
#include "platform/platform.h"
#include "search/control.h"
#include "search/node.h"
#include "search/root.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/tt.h"

namespace {

// Mate in how many moves a score announces, 0 when it is no mate for the side to move.
int mateMoves(int score) { return score > MateReported ? (MateScore - score) / 2 + 1 : 0; }

// The info lines of a completed iteration that found several lines: each of the first reported
// with its number, or line 1 alone when one is reported. The lines are kept for the weaker
// player's pick; text receives line 1's moves.
void reportLines(Worker& w, int iteration, int found, int reported, double elapsed, char* text) {
    if (reported > 1) {
        char other[MaxPv * 6 + 1];
        for (int k = 0; k < found && k < reported; k++)
            reportLine(w, iteration, w.lines[k].score, w.lines[k].pv, elapsed, k ? other : text, k + 1);
    } else {
        reportLine(w, iteration, w.lines[0].score, w.lines[0].pv, elapsed, text);
    }
    std::memcpy(w.completed, w.lines, sizeof w.completed);
    w.completedLines = found;
    w.completedIteration = iteration;
}

// Waits while keepWaiting() holds: hearing input through the control's poll, or, where another
// thread reads it, a millisecond at a time.
template <typename Condition>
void holdWhile(SearchControl& c, Condition&& keepWaiting) {
    while (keepWaiting() && !heardQuit(c)) {
        if (c.poll) {
            c.poll(c.pollContext);
            waitForInput();
        } else {
            sleepOneMillisecond();
        }
    }
}

// The root lines a search of these limits finds each iteration, and the lines it reports: as
// many as the GUI asked for (MultiPV), or the weaker player's choice when it is wider.
int reportedLines(const SearchLimits& limits) { return limits.multiPv > 1 ? limits.multiPv : 1; }
int searchedLines(const SearchLimits& limits) {
    const int reported = reportedLines(limits);
    return limits.weaker.Lines > reported ? limits.weaker.Lines : reported;
}

// Lazy SMP: the helpers search the same root through the shared table, each from its own copy of
// it, without a word to the GUI, until the main worker stops them. What makes their trees part
// from the main worker's is the table itself, and that a helper's principal-variation nodes take
// its cut-offs (search.cpp). Each helper readies itself in its own thread, so that the main
// worker starts its search at once, whatever the number of helpers.
void helperSearch(void* context) {
    Worker& w = *static_cast<Worker*>(context);
    SearchControl& c = *w.joining;
    if (w.clearAtNextSearch) {
        clearWorkerHistory(w);
        w.clearAtNextSearch = false;
    }
    startWorker(w, c, w.joiningIndex);
    w.root = *c.root;
    setRoot(w, w.root);
    const int lines = searchedLines(c.limits);
    // Past the main worker's last iteration too, so that no helper idles while the main worker
    // finishes its own: the main worker stops them.
    const int iterations = std::max(maxIterations(c.limits), WaitingSearchIterations);
    for (int depth = FirstIterationDepthHalfPlies, iteration = 1; iteration <= iterations && !stopped(w);
         depth += OnePly, iteration++) {
        rootSearch(w, w.root, depth, lines);
    }
    w.publishedNodes.store(w.nodes);
    w.publishedTbHits.store(w.tbHits);
}

// Starts every helper of the search on root (a helper that cannot get a thread leaves the search
// to the others).
void startHelpers(SearchControl& c, const Position& root) {
    c.root = &root;
    for (int i = 1; i < c.workerCount; i++) {
        Worker& helper = *c.workers[i];
        helper.joining = &c;
        helper.joiningIndex = i;
        helper.publishedNodes.store(0);
        startThread(helper.thread, helperSearch, &helper);
    }
}

// Stops the helpers and waits until every one has unwound.
void stopHelpers(SearchControl& c) {
    if (c.workerCount < 2) return;
    c.stop.store(true);
    for (int i = 1; i < c.workerCount; i++) joinThread(c.workers[i]->thread);
}

// A weaker player picks its move among the lines of the last completed iteration (reported as
// the line bestmove comes from), and takes its time over it as a person would: the move goes out
// once a share of the target has passed, unless "stop" came or the hard limit passed. Returns the
// score of the line picked.
int finishAsWeakerPlayer(Worker& w, int score, char* text) {
    SearchControl& c = *w.control;
    const WeakerPlay& weaker = c.limits.weaker;
    if (weaker.Lines > 1 && w.completedLines > 1) {
        int scores[MaxLines];
        for (int k = 0; k < w.completedLines; k++) scores[k] = w.completed[k].score;
        const int pick = pickWeakerLine(scores, w.completedLines, weaker, w.random);
        if (pick > 0) {
            reportLine(w, w.completedIteration, scores[pick], w.completed[pick].pv, elapsedSeconds(c.time),
                       text);
            score = scores[pick];
        }
    }
    const bool clocked = c.limits.kind == LimitKind::Clock || c.limits.kind == LimitKind::MoveTime;
    if (weaker.HoldShare > 0 && clocked && c.heard) {
        const double holdUntil = c.time.start + weaker.HoldShare * c.time.target;
        holdWhile(c, [&] {
            return !c.stopRequested.load() && clockNow(c.time) < holdUntil
                && clockNow(c.time) < c.time.hardLimit;
        });
    }
    return score;
}

// Step 1 of a search: per-search state (no killers, nothing reported yet, the root's running
// sums under the tables in use); the first search after start-up or Clear Hash also empties the
// history, and the table when there is one; every search starts a new table generation. The
// Syzygy tables rank the root's moves when it is in them. Then the helpers start, the clock runs
// and the log gets the board and the iteration table's head.
void beginSearch(Worker& w, SearchControl& c, const Position& pos) {
    if (w.clearAtNextSearch) {
        clearWorkerHistory(w);
        if (tablePresent(*c.table)) clear(*c.table);
        w.clearAtNextSearch = false;
    }
    if (tablePresent(*c.table)) nextAge(*c.table);
    // The tables rank the root's moves here, in the main thread with no helper running: the
    // library's root probes cannot run beside other probes.
    rankRootMoves(c.tablebaseRoot, pos, c.limits);
    startWorker(w, c);
    setRoot(w, pos);
    startHelpers(c, pos);

    startClock(c.time, c.limits, sideToMove(pos));

    showBoard(pos);
    writeLog("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    writeLog(
        "-----  --------  ------------  --------  -------   -------------------------------------------------\n");
}

// Whether the clock's checkpoints say that the iteration just completed is the last: an easy
// move past its share of the time, a best move that stood all iteration past the stable share,
// one that changed past the unstable share.
bool pastCheckpoint(const Worker& w, const SearchControl& c, int iteration) {
    const double now = clockNow(c.time);
    return (iteration > EasyMoveAfterIteration && w.easyMove && now >= c.time.easyTime)
        || (now > c.time.stableTime && w.bestMoveChanges == 1)
        || (now > c.time.unstableTime && w.bestMoveChanges > 1);
}

// Step 2: iterations, each reported in the log and to the GUI, until the time, a mate or the
// iteration limit ends them. A ponder search goes on past its time until "ponderhit". With several
// lines wanted (MultiPV, or a weaker player choosing among them) each iteration finds them all and
// reports as many as the GUI asked for. Returns the score of line 1 of the last iteration; line
// receives the text of the line last reported.
int iterate(Worker& w, SearchControl& c, Position& pos, char* line) {
    int score = 0;
    bool timeUp = false;
    const int reported = reportedLines(c.limits);
    const int lines = searchedLines(c.limits);
    const int iterations = maxIterations(c.limits);
    for (int depth = FirstIterationDepthHalfPlies, iteration = 1;; depth += OnePly, iteration++) {
        const int found = rootSearch(w, pos, depth, lines);
        score = w.lines[0].score;
        if (w.lines[0].pv[0] != w.easyMove) w.easyMove = 0;
        if (stopped(w)) break;

        const double elapsed = elapsedSeconds(c.time);
        if (lines > 1) {
            reportLines(w, iteration, found, reported, elapsed, line);
        } else {
            reportLine(w, iteration, score, w.lines[0].pv, elapsed, line);
            w.completed[0] = w.lines[0];
            w.completedIteration = iteration;
        }
        const uint64_t nodes = searchedNodes(w);
        writeLog("%5d  %8.1f  %12" PRIu64 "  %8.1f  %7.2f   %s\n", iteration, elapsed, nodes,
                 double(nodes) * 0.001 / (elapsed + 0.01), score * 0.01, line);

        if (!timeUp) timeUp = pastCheckpoint(w, c, iteration);
        // "go mate": a mate short enough ends the search and answers at once; "go infinite mate"
        // still holds its bestmove until "stop".
        if (c.limits.mate > 0 && mateMoves(score) > 0 && mateMoves(score) <= c.limits.mate) {
            if (c.limits.kind != LimitKind::Infinite) c.infinite.store(false);
            break;
        }
        if (!c.ponder.load() && timeUp) break;
        // A mate ends the plain search; an analyst's search (several lines, or until "stop") goes
        // on, so that the other lines are searched to the depth asked too.
        if (std::abs(score) > MateBound && reported == 1 && c.limits.kind != LimitKind::Infinite) break;
        if (iteration >= iterations) break;
    }
    return score;
}

// Step 4: the pawn table's statistics in the log.
void logPawnTable(const Worker& w) {
    if (!LogFile) return;
    const uint64_t hits = w.caches.pawns.hits, probes = w.caches.pawns.probes;
    writeLog("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n", hits,
             probes, probes ? 100.0 * double(hits) / double(probes) : 0.0);
}

// Step 5: bestmove, with the reply expected from the same reported line. A search stopped before
// its first iteration completed still answers with a legal move, also when the stop came before
// the root had listed its moves. From here on the command loop carries out every command again;
// after "quit" nothing is sent.
void sendBestMove(Worker& w, SearchControl& c, const Position& pos) {
    if (!w.reportedPv[0] && w.rootCount == 0) listRootMoves(w, pos);
    char best[6] = "0000", ponder[6] = "";
    if (w.reportedPv[0]) moveText(w.reportedPv[0], best);
    else if (w.rootCount > 0) moveText(w.rootMoves[0].move, best);
    if (w.reportedPv[0] && w.reportedPv[1]) moveText(w.reportedPv[1], ponder);
    c.running.store(false);
    if (c.quitting.load()) return;
    if (ponder[0]) {
        searchReply(w, "bestmove %s ponder %s\n", best, ponder);
        writeLog("bestmove %s ponder %s\n", best, ponder);
    } else {
        writeLog("bestmove %s\n", best);
        searchReply(w, "bestmove %s\n", best);
    }
}

}  // namespace

int think(Worker& w, SearchControl& c, Position& pos) {
    beginSearch(w, c, pos);
    char line[MaxPv * 6 + 1];
    int score = iterate(w, c, pos, line);
    stopHelpers(c);

    // Step 3. The weaker player's pick and pace, the total time in the log, and a ponder or
    // infinite search holds its bestmove until "stop" (or, pondering, "ponderhit"), whatever else
    // ended its iterations. With nobody to send them it does not wait.
    score = finishAsWeakerPlayer(w, score, line);
    writeLog("Total move time %8.1f\n", elapsedSeconds(c.time));
    if (c.heard)
        holdWhile(c, [&] { return !c.stopRequested.load() && (c.infinite.load() || c.ponder.load()); });

    logPawnTable(w);
    sendBestMove(w, c, pos);
    return score;
}
