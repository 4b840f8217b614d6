#include "board/attacks.h"

#include "board/bits.h"
#include "frame/error.h"

alignas(64) Bitboard KnightAttacks[64];
alignas(64) Bitboard KingAttacks[64];
alignas(64) Bitboard LineMask[4][64];
alignas(64) const int8_t* LineList[4][64][64];
alignas(64) Bitboard LineAttacks[4][64][64];
alignas(64) Bitboard Between[64][64];
alignas(64) Bitboard DiagonalLines[64];
alignas(64) Bitboard OrthogonalLines[64];
alignas(64) Bitboard QueenLines[64];
Bitboard RelativeRank[9][2];
alignas(64) Bitboard attackSpan[2][64];
alignas(64) Bitboard ThreeFiles[64];

namespace {

// One step along each line kind, as (file, rank) offsets; the opposite direction is the negation.
constexpr int FileStep[4] = {1, -1, 0, 1};
constexpr int RankStep[4] = {1, 1, 1, 0};

// Every distinct attack set of every line stored once: 1618 lists of 8399 bytes in all, the
// empty list at offset 0.
constexpr int PoolSize = 8448;
alignas(64) int8_t SquarePool[PoolSize];
int poolUsed;

// Attack set -> offset of its list in SquarePool, used while the pool is built.
constexpr int ListSlots = 4096;
struct ListSlot {
    Bitboard set;
    int offset;
};
ListSlot ListIndex[ListSlots];

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Squares reached from sq along the line in both directions, each direction up to and including
// its first occupied square or the edge.
Bitboard walkLine(int kind, int sq, Bitboard occ) {
    Bitboard result = 0;
    for (int sign = -1; sign <= 1; sign += 2) {
        const int df = sign * FileStep[kind], dr = sign * RankStep[kind];
        for (int f = fileOf(sq) + df, r = rankOf(sq) + dr; onBoard(f, r); f += df, r += dr) {
            result |= bit(makeSquare(f, r));
            if (occ & bit(makeSquare(f, r))) break;
        }
    }
    return result;
}

Bitboard leaperAttacks(int sq, const int (*steps)[2]) {
    Bitboard result = 0;
    for (int i = 0; i < 8; i++) {
        const int f = fileOf(sq) + steps[i][0], r = rankOf(sq) + steps[i][1];
        if (onBoard(f, r)) result |= bit(makeSquare(f, r));
    }
    return result;
}

void initLeapersAndLines() {
    constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int sq = 0; sq < 64; sq++) {
        KnightAttacks[sq] = leaperAttacks(sq, KnightSteps);
        KingAttacks[sq] = leaperAttacks(sq, KingSteps);
        for (int kind = 0; kind < 4; kind++) LineMask[kind][sq] = walkLine(kind, sq, 0);
        DiagonalLines[sq] = LineMask[Diagonal][sq] | LineMask[AntiDiagonal][sq] | bit(sq);
        OrthogonalLines[sq] = LineMask[File][sq] | LineMask[Rank][sq] | bit(sq);
        QueenLines[sq] = DiagonalLines[sq] | OrthogonalLines[sq];

        // Walk each of the eight directions: a square's Between is what was passed before it.
        for (int step = 0; step < 8; step++) {
            const int df = KingSteps[step][0], dr = KingSteps[step][1];
            Bitboard passed = 0;
            for (int f = fileOf(sq) + df, r = rankOf(sq) + dr; onBoard(f, r); f += df, r += dr) {
                Between[sq][makeSquare(f, r)] = passed;
                passed |= bit(makeSquare(f, r));
            }
        }
    }
}

void initRanksAndSpans() {
    for (int r = 1; r <= 8; r++) {
        RelativeRank[r][White] = Rank1Bits << (8 * (r - 1));
        RelativeRank[r][Black] = Rank1Bits << (8 * (8 - r));
    }
    for (int sq = 0; sq < 64; sq++) {
        const int f = fileOf(sq);
        Bitboard sides = 0;
        if (f > 0) sides |= FileABits << (f - 1);
        if (f < 7) sides |= FileABits << (f + 1);
        const Bitboard above = rankOf(sq) < 7 ? ~Bitboard(0) << (8 * (rankOf(sq) + 1)) : 0;
        const Bitboard below = (Bitboard(1) << (8 * rankOf(sq))) - 1;
        attackSpan[White][sq] = sides & above;
        attackSpan[Black][sq] = sides & below;
    }
}

// The pool list holding exactly the squares of set, appended when it is new.
const int8_t* listFor(Bitboard set) {
    if (!set) return SquarePool;
    unsigned slot = unsigned((set * 0x9E3779B97F4A7C15ULL) >> 52);
    while (ListIndex[slot].set && ListIndex[slot].set != set) slot = (slot + 1) % ListSlots;
    if (!ListIndex[slot].set) {
        if (poolUsed + 1 + popcount(set) > PoolSize) internalError("square list pool full");
        ListIndex[slot] = {set, poolUsed};
        SquarePool[poolUsed++] = int8_t(popcount(set));
        for (Bitboard b = set; b;) SquarePool[poolUsed++] = int8_t(popLowest(b));
    }
    return SquarePool + ListIndex[slot].offset;
}

// Every subset of every mask is mapped to its index; two attack sets meeting on one index mean
// a bad multiplier, which no lookup could survive.
void initLineLists() {
    SquarePool[0] = 0;
    poolUsed = 1;
    for (int kind = 0; kind < 4; kind++) {
        for (int sq = 0; sq < 64; sq++) {
            for (int index = 0; index < 64; index++) LineList[kind][sq][index] = SquarePool;
            const Bitboard mask = LineMask[kind][sq];
            Bitboard sub = 0;
            do {
                const int8_t* list = listFor(walkLine(kind, sq, sub));
                const int8_t*& slot = LineList[kind][sq][lineIndex(kind, sq, sub)];
                if (slot != SquarePool && slot != list) internalError("line multiplier collision");
                slot = list;
                sub = (sub - mask) & mask;
            } while (sub);
        }
    }
}

void initThreeFiles() {
    for (int sq = 0; sq < 64; sq++) {
        const int middle = fileOf(sq) == 0 ? 1 : fileOf(sq) == 7 ? 6 : fileOf(sq);
        ThreeFiles[sq] = (FileABits * 7) << (middle - 1);
    }
}

void initLineAttacks() {
    for (int kind = 0; kind < 4; kind++) {
        for (int sq = 0; sq < 64; sq++) {
            for (int index = 0; index < 64; index++) {
                const int8_t* list = LineList[kind][sq][index];
                Bitboard set = 0;
                for (int i = 1; i <= list[0]; i++) set |= bit(list[i]);
                LineAttacks[kind][sq][index] = set;
            }
        }
    }
}

}  // namespace

void initAttacks() {
    static bool done = false;
    if (done) return;
    initLeapersAndLines();
    initRanksAndSpans();
    initLineLists();
    initThreeFiles();
    initLineAttacks();
    done = true;
}
