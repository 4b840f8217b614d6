// ScorePair: a middlegame and an endgame value in one 64-bit word.
//
//   bits 63      62 ........ 32   31      30 ......... 0
//        always  middlegame lane  always  endgame lane
//        clear   (31-bit two's    clear   (31-bit two's
//                 complement)              complement)
//
// The lanes are independent: adding two pairs adds the words and throws away the carry that
// leaves each lane, so every lane wraps modulo 2^31 on its own. Reading a lane sign-extends
// from its bit 30. All arithmetic here is done on unsigned words (or on 64-bit products of
// sign-extended lanes) so that no signed overflow can happen whatever the lane values.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr uint64_t PairLaneBits = 0x7FFFFFFFULL;        // one lane's 31 bits
constexpr uint64_t PairMask = 0x7FFFFFFF7FFFFFFFULL;    // both lanes, bits 31 and 63 clear
constexpr uint64_t PairGuards = 0x8000000080000000ULL;  // bits 31 and 63 only

// The pair (mg, eg); each value keeps its low 31 bits.
constexpr ScorePair makePair(int mg, int eg) {
    return ((uint64_t(uint32_t(mg)) & PairLaneBits) << 32) | (uint64_t(uint32_t(eg)) & PairLaneBits);
}

// Sign-extends the low 31 bits of a word: bit 30 set means negative.
constexpr int laneValue(uint64_t lane) {
    const uint32_t v = uint32_t(lane & PairLaneBits);
    return int(v ^ 0x40000000u) - 0x40000000;
}

constexpr int pairMg(ScorePair p) { return laneValue(p >> 32); }
constexpr int pairEg(ScorePair p) { return laneValue(p); }

constexpr ScorePair pairAdd(ScorePair a, ScorePair b) { return (a + b) & PairMask; }

// Each lane becomes its negation modulo 2^31: the guard bits absorb the borrows.
constexpr ScorePair pairNeg(ScorePair a) { return (PairGuards - a) & PairMask; }

constexpr ScorePair pairSub(ScorePair a, ScorePair b) { return pairAdd(a, pairNeg(b)); }

// Lane-wise product of two pairs, each product cut to its low 31 bits. A lane is at most 2^30
// in size, so the product fits a 64-bit integer exactly.
constexpr ScorePair pairScale(ScorePair a, ScorePair b) {
    const int64_t mg = int64_t(pairMg(a)) * pairMg(b);
    const int64_t eg = int64_t(pairEg(a)) * pairEg(b);
    return ((uint64_t(mg) & PairLaneBits) << 32) | (uint64_t(eg) & PairLaneBits);
}

// Both lanes times the same integer k, each product cut to its low 31 bits.
constexpr ScorePair pairScaleInt(ScorePair a, int k) {
    const int64_t mg = int64_t(pairMg(a)) * k;
    const int64_t eg = int64_t(pairEg(a)) * k;
    return ((uint64_t(mg) & PairLaneBits) << 32) | (uint64_t(eg) & PairLaneBits);
}
