#include "search/node.h"

#include "frame/cmdline.h"
#include "platform/platform.h"
#include "search/think.h"
#include "uci/uci.h"

bool pollStops() {
    ++PollCounter;
    if ((PollCounter & 0xFFFF) == 0) {
        if (PollInput) uciPoll();
        // A GUI that has gone away cannot send "stop": end searches that would wait for one.
        if (InputEnded && (SearchIsInfinite || PonderFlag)) {
            StopFlag = 1;
            PonderFlag = 0;
        }
        if (StopFlag && !PonderFlag) return true;
        if (!PonderFlag && readClock(ClockMode) >= TimeLimit) {
            StopFlag = 1;
            return true;
        }
    } else if (FineTimeCheck && (PollCounter & 0x3FF) == 0 && !PonderFlag
               && readClock(ClockMode) >= TimeLimit) {
        StopFlag = 1;
        return true;
    }
    return false;
}

Bitboard passedPushBoard(const Position& pos) {
    const int us = pos.ctm & 1;
    Bitboard enemy = pos.pieces[us ^ 1][Pawn];
    if (us == White) {
        Bitboard span = (enemy >> 8) | ((enemy >> 7) & NotFileA) | ((enemy >> 9) & NotFileH);
        span |= span >> 8;
        span |= span >> 16;
        span |= span >> 32;
        return 0xFFFFFFFF00000000ULL & ~span;
    }
    Bitboard span = (enemy << 8) | ((enemy << 9) & NotFileA) | ((enemy << 7) & NotFileH);
    span |= span << 8;
    span |= span << 16;
    span |= span << 32;
    return 0x00000000FFFFFFFFULL & ~span;
}

void updateHistory(int side, const QuietMove* quiets, int count, int cutIndex, int depth) {
    const uint64_t inc = uint64_t(depth / 2);
    for (int i = 0; i < count; i++) {
        const QuietMove& q = quiets[i];
        uint64_t& good = HistoryGood[side][q.kind][q.from][q.to];
        uint64_t& bad = HistoryBad[side][q.kind][q.from][q.to];
        (i == cutIndex ? good : bad) += inc;
        if (good + bad > 150) {
            good >>= 1;
            bad >>= 1;
        }
    }
}
