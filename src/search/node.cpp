#include "search/node.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "eval/kpk.h"
#include "frame/error.h"
#include "movegen/perft.h"
#include "platform/platform.h"

int networkStaticEval(Worker& w, const Position& pos, int ply) {
    const int men = popcount(occupancy(pos));
    if (isKingPawnKing(pos, popcount(pos.pieces[White][Pawn] | pos.pieces[Black][Pawn]))) {
        const int v = evalKPK(pos);
        return sideToMove(pos) ? -v : v;
    }
    int from = ply;
    while (!w.stack[from].accumulated) from--;
    for (int p = from + 1; p <= ply; p++) {
        updateAccumulator(*w.net, w.accumulators[p - 1], w.accumulators[p], w.stack[p].change);
        w.stack[p].accumulated = true;
    }
#ifndef NDEBUG
    // The checking build holds every accumulator the search uses to its from-scratch sums.
    Accumulator fresh;
    refreshAccumulator(*w.net, pos, fresh);
    for (int side = White; side <= Black; side++)
        if (std::memcmp(fresh.v[side], w.accumulators[ply].v[side], sizeof(int16_t) * size_t(w.net->hidden))
            != 0)
            internalError("an accumulator differs from its from-scratch sums");
#endif
    return networkEvaluation(*w.net, w.accumulators[ply], sideToMove(pos), men);
}

int clockDrawScore(const Position& pos, int ply) {
    return pos.incheck && countLegalMoves(pos) == 0 ? ply - MateScore : 0;
}

uint64_t searchedNodes(const Worker& w) {
    const SearchControl& c = *w.control;
    uint64_t nodes = w.nodes;
    for (int i = 0; i < c.workerCount; i++)
        if (i != w.index) nodes += c.workers[i]->publishedNodes.load(std::memory_order_relaxed);
    return nodes;
}

uint64_t searchedTbHits(const Worker& w) {
    const SearchControl& c = *w.control;
    uint64_t hits = w.tbHits + c.tablebaseRoot.hits;
    for (int i = 0; i < c.workerCount; i++)
        if (i != w.index) hits += c.workers[i]->publishedTbHits.load(std::memory_order_relaxed);
    return hits;
}

bool pollLimits(Worker& w) {
    SearchControl& c = *w.control;

    // A node limit counts every thread's nodes. The main thread stops the search at its first poll
    // that finds the limit reached, once it has an iteration to answer from (or has spent the
    // limit alone). A helper that finds it reached waits there for the stop, so that a main
    // thread kept off its core cannot let the helpers run past the limit.
    const auto reached = [&] {
        return searchedNodes(w) >= c.limits.nodes && !c.ponder.load(std::memory_order_relaxed);
    };
    if (c.workerCount > 1) {
        w.publishedNodes.store(w.nodes, std::memory_order_relaxed);
        w.publishedTbHits.store(w.tbHits, std::memory_order_relaxed);
    }
    if (w.index != 0) {
        while (reached() && !stopped(w)) sleepOneMillisecond();
        return stopped(w);
    }
    if (reached() && (w.completedIteration > 0 || w.nodes >= c.limits.nodes)) {
        c.stop.store(true);
        return true;
    }
    const bool inputPoll = (w.pollCounter & (PollIntervalNodes - 1)) == 0;

    // The command loop may set stop ("stop") or clear ponder ("ponderhit"). A ponder search
    // against the clock listens at every clock poll: at "ponderhit" the clock starts to run, and
    // the engine must notice it as soon as a clock search would notice its time is up. While
    // pondering neither a stop nor the clock ends a node here; the nodes still unwind on stop
    // after every child search.
    if (inputPoll || c.ponder.load(std::memory_order_relaxed)) {
        if (c.poll) c.poll(c.pollContext);
        heardQuit(c);
        if (c.stop.load(std::memory_order_relaxed) && !c.ponder.load(std::memory_order_relaxed)) return true;
    }
    if (!c.ponder.load(std::memory_order_relaxed) && clockNow(c.time) >= c.time.hardLimit) {
        c.stop.store(true);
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

void recordFailHigh(Worker& w, const Position& pos, Move m, bool tactical, int ply, QuietMoves& quiets) {
    if (!tactical) {
        shiftKillers(w.quietKillers, ply, m);
        quiets.cut = true;
        const QuietMove* last = quiets.count > 0 ? &quiets.list[quiets.count - 1] : nullptr;
        if (last && last->from == moveFrom(m) && last->to == moveTo(m)) quiets.cutIndex = quiets.count - 1;
    } else if (pos.incheck && !isTactical(pos, m)) {
        shiftKillers(w.evasionKillers, ply, m);
    }
}

void updateHistory(HistoryTable& h, int side, const QuietMoves& quiets, int depth, uint32_t limit) {
    const uint32_t inc = uint32_t(depth / OnePly);
    for (int i = 0; i < quiets.count; i++) {
        const QuietMove& q = quiets.list[i];
        HistoryCounts& counts = h.counts[side][q.kind][q.from][q.to];
        uint32_t& good = counts.good;
        uint32_t& bad = counts.bad;
        (i == quiets.cutIndex ? good : bad) += inc;
        if (good + bad > limit) {
            good >>= 1;
            bad >>= 1;
        }
    }
}

namespace {

// A score moved toward the bonus's sign, by less the nearer it stands to the limit, so that it
// never leaves +-SignedHistoryLimit and a move's old record fades as new ones come.
inline void nudge(int16_t& score, int bonus) {
    score = int16_t(score + bonus - score * std::abs(bonus) / SignedHistoryLimit);
}

}  // namespace

void updateSignedHistory(SignedHistory& h, int16_t* const rows[2], int side, const QuietMoves& quiets,
                         int depth) {
    const int plies = depth / OnePly;
    const int bonus = std::min(32 * plies * plies + 64 * plies, 2000);
    for (int i = 0; i < quiets.count; i++) {
        const QuietMove& q = quiets.list[i];
        const int b = i == quiets.cutIndex ? bonus : -bonus;
        nudge(h.butterfly[side][q.from][q.to], b);
        const int slot = continuationSlot(side, q.kind, q.to);
        for (int r = 0; r < 2; r++)
            if (rows[r]) nudge(rows[r][slot], b);
    }
}
