// "go": turns the GUI's words into the limits of a search, and starts the search on the current
// game position: in a thread of its own where the build has threads (returning at once), else in
// this one (returning after bestmove).
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "frame/log.h"
#include "frame/output.h"
#include "movegen/legal.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/strength.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/go.h"
#include "uci/terminal.h"
#include "uci/uci.h"

SearchLimits searchLimits(const GoParameters& go, int sideToMove) {
    SearchLimits limits = {};
    limits.ponder = go.ponder != 0;
    limits.time[White] = go.wtime;
    limits.time[Black] = go.btime;
    limits.increment[White] = go.winc;
    limits.increment[Black] = go.binc;
    limits.movesToGo = go.movestogo;
    limits.moveTime = go.movetime * 0.001;
    limits.overhead = go.overhead;
    limits.depth = go.depth;
    limits.nodes = go.nodes > 0 ? go.nodes : NoNodeLimit;
    limits.mate = go.mate > 0 ? go.mate : 0;
    limits.multiPv = 1;
    // The time sets the kind when there is any: a depth, a node budget or a mate distance given
    // with it cuts the search shorter when it comes first. Without a clock a depth is the limit;
    // a node or mate limit alone is the only one: nodes end the search by themselves, a mate
    // search without them runs until "stop" when it finds none.
    const double ownTime = sideToMove == White ? go.wtime : go.btime;
    const bool clock = ownTime > 0 || go.movestogo != 0;
    if (go.infinite) limits.kind = LimitKind::Infinite;
    else if (go.movetime != 0) limits.kind = LimitKind::MoveTime;
    else if (clock) limits.kind = LimitKind::Clock;
    else if (go.depth > 0) limits.kind = LimitKind::Depth;
    else if (go.nodes > 0 || go.mate > 0) limits.kind = go.nodes > 0 ? LimitKind::Nodes : LimitKind::Mate;
    else limits.kind = LimitKind::Clock;
    return limits;
}

namespace {

// Milliseconds as seconds; a negative clock (a GUI past its flag) counts as none left.
double seconds(const char* text) {
    const long long ms = std::strtoll(text, nullptr, 10);
    return ms > 0 ? double(ms) * 0.001 : 0.0;
}

// A base-10 number held to [low, high], never wrapped (strtoll itself holds a longer one to its own
// range): "movetime 4294967296" is the longest movetime, not 0.
int heldInt(const char* text, int low = INT_MIN, int high = INT_MAX) {
    const long long n = std::strtoll(text, nullptr, 10);
    return n > high ? high : n < low ? low : int(n);
}

bool isGoKeyword(const char* w) {
    static const char* const Keywords[] = {"infinite", "ponder",      "wtime",    "btime", "winc",
                                           "binc",     "movestogo",   "movetime", "depth", "nodes",
                                           "mate",     "searchmoves", "perft"};
    for (const char* k : Keywords)
        if (!std::strcmp(w, k)) return true;
    return false;
}

// Whether word names move (the letters in any case).
bool namesMove(const char* word, Move move) {
    char text[6];
    moveText(move, text);
    int i = 0;
    for (; text[i]; i++)
        if (std::tolower(static_cast<unsigned char>(word[i])) != text[i]) return false;
    return word[i] == 0;
}

// The legal moves of root among the words, into the limits' list; a word that is no legal move
// there is passed over.
void takeSearchMoves(const Position& root, const GoParameters& go, SearchLimits& limits) {
    limits.searchMoveCount = 0;
    forEachLegalMove(root, [&](Move move, const Position&) {
        for (int i = 0; i < go.searchMoveCount; i++) {
            if (namesMove(go.searchMoves[i], move)) {
                limits.searchMoves[limits.searchMoveCount++] = move;
                return;
            }
        }
    });
}

}  // namespace

GoParameters parseGo(int count, char** words) {
    GoParameters go = {};
    for (int i = 1; i < count; i++) {
        const char* w = words[i];
        if (!std::strcmp(w, "infinite")) {
            go.infinite = 1;
            continue;
        }
        if (!std::strcmp(w, "ponder")) {
            go.ponder = 1;
            continue;
        }
        // "perft N" counts instead (a terminal command): it takes its value, whatever that is,
        // for the counting to judge.
        if (!std::strcmp(w, "perft")) {
            go.perft = 1;
            go.perftDepth = i + 1 < count ? words[++i] : nullptr;
            continue;
        }
        if (!std::strcmp(w, "searchmoves")) {
            while (i + 1 < count && !isGoKeyword(words[i + 1])) {
                i++;
                if (go.searchMoveCount < MaxRootMoves) go.searchMoves[go.searchMoveCount++] = words[i];
            }
            continue;
        }
        if (i + 1 >= count) break;  // a keyword without its value is ignored
        const char* v = words[i + 1];
        if (!std::strcmp(w, "wtime")) go.wtime = seconds(v);
        else if (!std::strcmp(w, "btime")) go.btime = seconds(v);
        else if (!std::strcmp(w, "winc")) go.winc = seconds(v);
        else if (!std::strcmp(w, "binc")) go.binc = seconds(v);
        // No game has more moves to go than the longest game has plies, and held there the
        // clock's share of them stays a sum inside int.
        else if (!std::strcmp(w, "movestogo")) go.movestogo = heldInt(v, INT_MIN, LongestGame);
        else if (!std::strcmp(w, "movetime")) go.movetime = heldInt(v);
        else if (!std::strcmp(w, "depth")) go.depth = heldInt(v);
        else if (!std::strcmp(w, "nodes")) go.nodes = v[0] == '-' ? 0 : std::strtoull(v, nullptr, 10);
        else if (!std::strcmp(w, "mate")) go.mate = heldInt(v);
        else continue;
        i++;
    }
    return go;
}

void commandGo(Engine& e, int count, char** words) {
    // The GUI's clock runs from here: whatever the engine does before its search starts counts.
    const double arrival = readClock(e.clockMode);
    GoParameters go = parseGo(count, words);
    // "go perft N" counts instead of searching (a terminal command, beyond what GUIs send).
    if (go.perft) {
        commandPerft(e, go.perftDepth);
        return;
    }
    // A refused position leaves nothing to search; a search before any position searches the
    // start position.
    if (!gamePositionReady(e)) {
        sendLine("bestmove 0000\n");
        writeLog("no valid position: bestmove 0000\n");
        return;
    }
    // The web build takes its table here, at the first search (search/tt.h says why).
    OptionValues& options = e.options;
    if (HashAtFirstSearch && options.hash > 0 && !tablePresent(e.pool.table)
        && !resizeTable(e.pool, options.hash)) {
        sendLine("info string Hash table of %d meg could not be allocated, running without one\n",
                 options.hash);
        options.hash = 0;
    }
    go.overhead = options.moveOverhead * 0.001;
    Position& root = gamePosition(e);
    SearchLimits limits = searchLimits(go, sideToMove(root));
    limits.clockMode = e.clockMode;
    limits.quiet = e.quiet;
    limits.arrival = arrival;

    // What the GUI adds to the plain search: the root moves to consider, the lines to report, the
    // endgame tables and a weaker player's plan (whose node budget, when smaller, replaces the
    // GUI's).
    limits.multiPv = options.multiPv;
    limits.tablebases = tablebaseUse(e.tablebases, options.syzygyProbeLimit, options.syzygyProbeDepth,
                                     options.syzygy50MoveRule != 0);
    if (go.searchMoveCount > 0) takeSearchMoves(root, go, limits);
    // A weaker player searches in one thread: its strength is set by a node budget.
    int threads = options.threads;
    if (options.limitStrength) {
        const StrengthPlan plan = strengthPlan(options.elo);
        if (plan.nodes && plan.nodes < limits.nodes) limits.nodes = plan.nodes;
        limits.weaker = plan.play;
        Worker& main = *e.pool.workers[0];
        if (main.random == 0) main.random = uint64_t(readClock(0) * 1e6) | 1;
        threads = 1;
    }
    if (e.searchBesideInput) startSearch(e.pool, root, limits, e.eval, threads, searchNetwork(e), &e.search);
    else runSearch(e.pool, root, limits, e.eval, {uciPollInput, &e}, threads, searchNetwork(e), &e.search);
}
