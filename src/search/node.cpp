#include "search/node.h"

#include <cmath>

#include "board/attacks.h"
#include "frame/cmdline.h"
#include "platform/platform.h"

double ReductionTable[ReductionEntries];

void initReductionTable() {
    ReductionTable[0] = 0;
    for (int i = 1; i < ReductionEntries; i++) ReductionTable[i] = 3.0 * std::log10(double(i));
}

bool pollStops() {
    SearchState& s = Search;
    ++s.PollCounter;
    // One test per node: the mask lets through the input polls, and the clock (and node-limit)
    // polls between them when the search has any.
    if ((s.PollCounter & s.PollMask) != 0) return false;
    const bool inputPoll = (s.PollCounter & (PollInterval - 1)) == 0;

    // A node limit stops the search at the first poll that finds it reached.
    if (s.NodeCount >= s.NodeLimit && !s.PonderFlag) {
        if (!s.StopFlag) s.NodesSpent = 1;
        s.StopFlag = 1;
        return true;
    }

    // The command loop may set StopFlag ("stop") or clear PonderFlag ("ponderhit"). A ponder
    // search against the clock listens at every clock poll: at "ponderhit" the clock starts to
    // run, and the engine must notice it as soon as a clock search would notice its time is up.
    // While pondering neither a stop nor the clock ends a node here; the nodes still unwind on
    // StopFlag after every child search.
    if (inputPoll || s.PonderFlag) {
        if (InputHook) InputHook();
        if (s.StopFlag && !s.PonderFlag) return true;
    }
    if (!s.PonderFlag && readClock(ClockMode) >= s.TimeLimit) {
        s.StopFlag = 1;
        return true;
    }
    return false;
}

Bitboard passedPushBoard(const Position& pos) {
    const int us = sideToMove(pos), them = us ^ 1;
    const Bitboard enemy = pos.pieces[them][Pawn];
    // Every square an enemy pawn stands in front of or could capture on, down to its side's edge.
    const Bitboard reach = pawnStep(enemy, them) | pawnAttacks(them, enemy);
    if (us == White) return 0xFFFFFFFF00000000ULL & ~southFill(reach);
    return 0x00000000FFFFFFFFULL & ~northFill(reach);
}

namespace {

// The cut-off move becomes the first killer of the ply; the old first killer moves to second.
inline void shiftKillers(KillerTable& killers, int ply, Move move) {
    if (killers.first[ply] == move) return;
    killers.second[ply] = killers.first[ply];
    killers.first[ply] = move;
}

}  // namespace

void recordFailHigh(const Position& pos, Move m, bool tactical, int ply, QuietMoves& quiets) {
    if (!tactical) {
        shiftKillers(Search.QuietKillers, ply, m);
        quiets.cut = true;
        const QuietMove* last = quiets.count > 0 ? &quiets.list[quiets.count - 1] : nullptr;
        if (last && last->from == moveFrom(m) && last->to == moveTo(m)) quiets.cutIndex = quiets.count - 1;
    } else if (pos.incheck && !isTactical(pos, m)) {
        shiftKillers(Search.EvasionKillers, ply, m);
    }
}

void updateHistory(int side, const QuietMoves& quiets, int depth) {
    HistoryTable& h = Search.History;
    const uint32_t inc = uint32_t(depth / OnePly);
    for (int i = 0; i < quiets.count; i++) {
        const QuietMove& q = quiets.list[i];
        HistoryCounts& counts = h.counts[side][q.kind][q.from][q.to];
        uint32_t& good = counts.good;
        uint32_t& bad = counts.bad;
        (i == quiets.cutIndex ? good : bad) += inc;
        if (good + bad > HistoryLimit) {
            good >>= 1;
            bad >>= 1;
        }
    }
}
