/*
 * Scans and counts bits by arithmetic alone; the scan's table is built with the same fold and
 * multiplier that the scan applies, so both must change together.
 */
#include "board/bits.h"

namespace {

// Inverse of the folded-multiplication mapping: the entry reached from 2^i holds i.
struct FoldTable {
    int index[64];
    constexpr FoldTable() : index() {
        for (int i = 0; i < 64; i++) {
            Bitboard b = Bitboard(1) << i;
            Bitboard x = b ^ (b - 1);
            uint32_t folded = uint32_t(x) ^ uint32_t(x >> 32);
            index[(folded * 0x783A9B23u) >> 26] = i;
        }
    }
};
constexpr FoldTable Fold;

}  // namespace

int bitscanFolded(Bitboard b) {
    // An empty set gives all ones, exactly as bit 63 alone does.
    Bitboard x = b ^ (b - 1);
    uint32_t folded = uint32_t(x) ^ uint32_t(x >> 32);
    return Fold.index[(folded * 0x783A9B23u) >> 26];
}

int popcountParallel(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    // The top byte sums all eight byte counts, at most 64.
    return int((b * 0x0101010101010101ULL) >> 56);
}
