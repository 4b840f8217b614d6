// "go": turns the GUI's clock information into a target time and an iteration limit, and runs
// the search on the current game position. Returns after bestmove has been written.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "frame/log.h"
#include "frame/output.h"
#include "movegen/legal.h"
#include "platform/platform.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/think.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/go.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

// A movetime is the GUI's deadline for bestmove: the search stops MovetimeMargin before it, or at
// ShortMovetimeShare of it when it is ShortMovetime or less.
constexpr double MovetimeMargin = 0.01;
constexpr double ShortMovetime = 0.1;
constexpr double ShortMovetimeShare = 0.9;

// The goal of a move against the clock. With moves to go: the time left shared over them and
// MovesToGoReserve more. Without: with an increment a share of the time above it over
// IncrementGameMoves, plus IncrementShare of the increment; without one SuddenDeathShare of the
// time left. Never more than GoalCapShare of the time left, never less than MinimumGoal.
constexpr int MovesToGoReserve = 5;
constexpr double NoIncrement = 0.00001;
constexpr int IncrementGameMoves = 30;
constexpr double IncrementShare = 0.9;
constexpr double SuddenDeathShare = 0.025;
constexpr double GoalCapShare = 0.2;
constexpr double MinimumGoal = 0.005;

// Any poll stops a search past HardLimitFactor times its goal, but one search never takes more
// than HardLimitShare of what is left (less HardLimitSlack), never reaches into the last
// ReplyReserve, and gets at least MinimumHardLimit: with less than that left the engine answers at
// once and lets the increment refill the clock. The reserve is what a reply may lose on its way:
// a GUI busy with other work, or a loaded machine, reads a bestmove tens of milliseconds late, and
// at a fast increment the clock settles just above the reserve, so the reserve is all the margin
// such a delay has.
constexpr double HardLimitFactor = 4;
constexpr double HardLimitShare = 0.5;
constexpr double HardLimitSlack = 0.005;
constexpr double ReplyReserve = 0.1;
constexpr double MinimumHardLimit = 0.001;

}  // namespace

GoLimits goLimits(const GoParameters& go, int sideToMove) {
    double ownTime = sideToMove == White ? go.wtime : go.btime;
    const double ownInc = sideToMove == White ? go.winc : go.binc;
    if (go.infinite) return {NoTimeLimit, InfiniteIterations, NoTimeLimit};
    if (go.depth > 0) return {NoTimeLimit, go.depth, NoTimeLimit};
    if (go.movetime != 0) {
        double t = go.movetime * 0.001;
        if (go.overhead > 0) t = t - go.overhead > MinimumGoal ? t - go.overhead : MinimumGoal;
        writeLog("Time Left: %8.1f\n", t);
        return {t, TimedIterations, t > ShortMovetime ? t - MovetimeMargin : t * ShortMovetimeShare};
    }
    // A node or mate limit without a clock is the only limit: nodes end the search by themselves,
    // a mate search without them runs until "stop" when it finds none.
    if ((go.nodes > 0 || go.mate > 0) && ownTime == 0 && go.movestogo == 0 && go.depth == 0)
        return {NoTimeLimit, go.nodes > 0 ? TimedIterations : InfiniteIterations, NoTimeLimit};
    if (go.overhead > 0) ownTime = ownTime > go.overhead ? ownTime - go.overhead : 0;
    double goal;
    if (go.movestogo != 0 || go.depth < 0) {
        goal = ownTime / ((go.movestogo > 0 ? go.movestogo : 0) + MovesToGoReserve);
        writeLog("We have %8.1f seconds to make %d moves = %8.1f goal\n", ownTime, go.movestogo, goal);
    } else {
        double d = ownTime - ownInc;
        if (d < 0) d = 0;
        goal = ownInc > NoIncrement ? d / IncrementGameMoves + IncrementShare * ownInc
                                    : d * SuddenDeathShare + IncrementShare * ownInc;
        if (goal > GoalCapShare * ownTime) goal = GoalCapShare * ownTime;
    }
    if (goal < MinimumGoal) goal = MinimumGoal;
    double hard = HardLimitFactor * goal;
    if (ownTime > 0) {
        double cap = ownTime * HardLimitShare - HardLimitSlack;
        if (cap > ownTime - ReplyReserve) cap = ownTime - ReplyReserve;
        if (cap < MinimumHardLimit) cap = MinimumHardLimit;
        if (hard > cap) hard = cap;
    }
    return {goal, TimedIterations, hard};
}

namespace {

// Milliseconds as seconds; a negative clock (a GUI past its flag) counts as none left.
double seconds(const char* text) {
    const long long ms = std::strtoll(text, nullptr, 10);
    return ms > 0 ? double(ms) * 0.001 : 0.0;
}

bool isGoKeyword(const char* w) {
    static const char* const Keywords[] = {"infinite",  "ponder",   "wtime", "btime", "winc", "binc",
                                           "movestogo", "movetime", "depth", "nodes", "mate", "searchmoves"};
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

// The legal moves of root among the words, into the search's list; a word that is no legal move
// there is passed over.
void takeSearchMoves(const Position& root, const GoParameters& go) {
    SearchState& s = Search;
    s.SearchMoveCount = 0;
    forEachLegalMove(root, [&](Move move, const Position&) {
        for (int i = 0; i < go.searchMoveCount; i++) {
            if (namesMove(go.searchMoves[i], move)) {
                s.SearchMoves[s.SearchMoveCount++] = move;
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
        else if (!std::strcmp(w, "movestogo")) go.movestogo = int(std::strtol(v, nullptr, 10));
        else if (!std::strcmp(w, "movetime")) go.movetime = int(std::strtol(v, nullptr, 10));
        else if (!std::strcmp(w, "depth")) go.depth = int(std::strtol(v, nullptr, 10));
        else if (!std::strcmp(w, "nodes")) go.nodes = v[0] == '-' ? 0 : std::strtoull(v, nullptr, 10);
        else if (!std::strcmp(w, "mate")) go.mate = int(std::strtol(v, nullptr, 10));
        else continue;
        i++;
    }
    return go;
}

void commandGo(int count, char** words) {
    // A refused position leaves nothing to search; a search before any position searches the
    // start position.
    if (PositionStatus == GameStatus::Refused) {
        sendLine("info string no valid position: the last position command was refused\n");
        sendLine("bestmove 0000\n");
        writeLog("no valid position: bestmove 0000\n");
        return;
    }
    if (PositionStatus == GameStatus::NotSet) {
        GamePly = 0;
        readFen(GameHistory[0], "");
        PositionStatus = GameStatus::Set;
    }
    // The web build takes its table here, at the first search (search/tt.h says why).
    if (HashAtFirstSearch && Hash > 0 && !tablePresent(TT)) {
        TT = allocate(Hash);
        if (tablePresent(TT)) {
            clear(TT);
        } else {
            sendLine("info string Hash table of %d meg could not be allocated, running without one\n", Hash);
            Hash = 0;
        }
    }
    GoParameters go = parseGo(count, words);
    go.overhead = MoveOverhead * 0.001;
    SearchState& s = Search;
    s.PonderFlag = go.ponder;
    Position& root = GameHistory[GamePly];
    const GoLimits limits = goLimits(go, root.ctm & 1);

    // What the GUI adds to the plain search: a node or mate limit, the root moves to consider,
    // the lines to report and a weaker player's plan.
    clearGoLimits();
    if (go.nodes > 0) s.NodeLimit = go.nodes;
    s.MateLimit = go.mate > 0 ? go.mate : 0;
    s.MultiPv = MultiPv;
    if (go.searchMoveCount > 0) takeSearchMoves(root, go);
    if (LimitStrength) {
        const StrengthPlan plan = strengthPlan(StrengthElo);
        if (plan.nodes && plan.nodes < s.NodeLimit) s.NodeLimit = plan.nodes;
        s.Weaker = plan.play;
        if (s.RandomState == 0) s.RandomState = uint64_t(readClock(0) * 1e6) | 1;
    }
    // A search against the clock also reads it between the input polls: at 65536 nodes they can be
    // tens of milliseconds apart, too coarse for a short clock or a movetime.
    s.FineTimeCheck = limits.iterations == TimedIterations;
    Searching = 1;
    think(root, limits.target, limits.iterations, limits.hardLimit);
    Searching = 0;
    clearGoLimits();
}
