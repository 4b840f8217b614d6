// find_magics > src/board/slider_multipliers.cpp
//
// Searches the multipliers of the bishop and rook lookups and prints them as a C++ source file.
// A slider's lookup on a square masks the occupancy of its two lines without the last square of
// each direction (a piece there never hides anything), multiplies it and keeps the top bits, one
// bit per mask square. A multiplier is good when any two subsets of the mask whose attack sets
// differ land on different indices. Candidates are sparse random words (AND of three) from a
// generator with a fixed starting value, so every run prints the same file. The search time and
// the table sizes go to standard error.
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

using Bitboard = uint64_t;

// Steps (file, rank) of the four directions of each slider.
constexpr int BishopSteps[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
constexpr int RookSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};

bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Squares reached from sq in the four directions, each up to and including its first occupied
// square or the edge.
Bitboard walk(const int (*steps)[2], int sq, Bitboard occ) {
    Bitboard result = 0;
    for (int d = 0; d < 4; d++) {
        for (int f = sq % 8 + steps[d][0], r = sq / 8 + steps[d][1]; onBoard(f, r);
             f += steps[d][0], r += steps[d][1]) {
            result |= Bitboard(1) << (r * 8 + f);
            if (occ & (Bitboard(1) << (r * 8 + f))) break;
        }
    }
    return result;
}

// The squares whose occupancy can change the attack set: every walked square but the last of
// each direction.
Bitboard relevant(const int (*steps)[2], int sq) {
    Bitboard result = 0;
    for (int d = 0; d < 4; d++) {
        for (int f = sq % 8 + steps[d][0], r = sq / 8 + steps[d][1]; onBoard(f + steps[d][0], r + steps[d][1]);
             f += steps[d][0], r += steps[d][1])
            result |= Bitboard(1) << (r * 8 + f);
    }
    return result;
}

uint64_t generatorState = 0x2545F4914F6CDD1DULL;

uint64_t nextRandom() {  // xorshift64*
    generatorState ^= generatorState >> 12;
    generatorState ^= generatorState << 25;
    generatorState ^= generatorState >> 27;
    return generatorState * 0x2545F4914F6CDD1DULL;
}

int subsetCount;
Bitboard subsets[4096], attackSets[4096];
// Slot -> attack set during one trial; a slot whose stamp is not the trial's number is free.
Bitboard slotSet[4096];
long slotStamp[4096];
long trial;

bool separates(uint64_t multiplier, int shift) {
    trial++;
    for (int i = 0; i < subsetCount; i++) {
        const int index = int((subsets[i] * multiplier) >> shift);
        if (slotStamp[index] != trial) {
            slotStamp[index] = trial;
            slotSet[index] = attackSets[i];
        } else if (slotSet[index] != attackSets[i]) {
            return false;
        }
    }
    return true;
}

int popcount(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}

uint64_t findMultiplier(const int (*steps)[2], int sq) {
    const Bitboard mask = relevant(steps, sq);
    const int shift = 64 - popcount(mask);
    subsetCount = 0;
    Bitboard sub = 0;
    do {
        subsets[subsetCount] = sub;
        attackSets[subsetCount++] = walk(steps, sq, sub);
        sub = (sub - mask) & mask;
    } while (sub);
    for (;;) {
        const uint64_t candidate = nextRandom() & nextRandom() & nextRandom();
        // The mask's squares must spread over the index bits, or most subsets meet at once.
        if (popcount((mask * candidate) >> 56) < 6) continue;
        if (separates(candidate, shift)) return candidate;
    }
}

void printTable(const char* name, const uint64_t* multipliers) {
    std::printf("alignas(64) const uint64_t %s[64] = {\n", name);
    for (int sq = 0; sq < 64; sq += 4) {
        std::printf("    ");
        for (int i = 0; i < 4; i++)
            std::printf("0x%016" PRIX64 "ULL,%s", multipliers[sq + i], i < 3 ? " " : "");
        std::printf("  // %c%d-%c%d\n", 'a' + sq % 8, sq / 8 + 1, 'a' + (sq + 3) % 8, sq / 8 + 1);
    }
    std::printf("};\n");
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    uint64_t bishop[64], rook[64];
    long bishopSlots = 0, rookSlots = 0;
    for (int sq = 0; sq < 64; sq++) {
        bishop[sq] = findMultiplier(BishopSteps, sq);
        bishopSlots += 1L << popcount(relevant(BishopSteps, sq));
    }
    for (int sq = 0; sq < 64; sq++) {
        rook[sq] = findMultiplier(RookSteps, sq);
        rookSlots += 1L << popcount(relevant(RookSteps, sq));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "found the multipliers in %.3f s (%ld candidates tried); slots: bishop %ld, rook %ld\n",
                 seconds, trial, bishopSlots, rookSlots);

    std::printf(
        "// Multipliers of the bishop and rook lookups, printed by tools/find_magics; rerun the\n"
        "// tool rather than editing by hand. Entry [square].\n"
        "// clang-format off\n"
        "#include \"board/attacks.h\"\n\n");
    printTable("BishopMultiplier", bishop);
    std::printf("\n");
    printTable("RookMultiplier", rook);
    return 0;
}
