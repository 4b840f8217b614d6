// find_multipliers > src/board/line_multipliers.cpp
//
// Searches the multipliers of the line lookup and prints them as a C++ source file. A multiplier
// for (line kind, square) is good when any two occupancies of the line mask whose attack sets
// differ land on different indices (top six bits of mask-occupancy times multiplier). The nine
// multipliers the engine was first published with are kept and checked; the others are found by
// trying sparse random words (AND of three) from a generator with a fixed starting value, so every
// run prints the same file. The search time goes to standard error.
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

using Bitboard = uint64_t;

constexpr const char* KindNames[4] = {"Diagonal", "AntiDiagonal", "File", "Rank"};
constexpr int FileStep[4] = {1, -1, 0, 1};
constexpr int RankStep[4] = {1, 1, 1, 0};

// Squares reached from sq along one line in both directions, each direction up to and including
// its first occupied square or the edge. With no occupancy this is the line mask.
Bitboard walk(int kind, int sq, Bitboard occ) {
    Bitboard result = 0;
    for (int sign = -1; sign <= 1; sign += 2) {
        int f = sq % 8 + sign * FileStep[kind], r = sq / 8 + sign * RankStep[kind];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            const Bitboard b = Bitboard(1) << (r * 8 + f);
            result |= b;
            if (occ & b) break;
            f += sign * FileStep[kind];
            r += sign * RankStep[kind];
        }
    }
    return result;
}

struct Fixed {
    int kind, sq;
    uint64_t multiplier;
};
// Diagonal, File and Rank at a1, d4 and h8.
constexpr Fixed Kept[9] = {
    {0, 0, 0x897BB6FBF7EF7FF8ULL}, {0, 27, 0x00181400616CC302ULL}, {0, 63, 0x0004041004002080ULL},
    {2, 0, 0x524C406011804900ULL}, {2, 27, 0x4001028013281000ULL}, {2, 63, 0x0A00804111006820ULL},
    {3, 0, 0x0204010900088200ULL}, {3, 27, 0x0602010201000000ULL}, {3, 63, 0xC8811C0001C22802ULL},
};

uint64_t generatorState = 0x9E3779B97F4A7C15ULL;

uint64_t nextRandom() {  // xorshift64*
    generatorState ^= generatorState >> 12;
    generatorState ^= generatorState << 25;
    generatorState ^= generatorState >> 27;
    return generatorState * 0x2545F4914F6CDD1DULL;
}

int subsetCount;
Bitboard subsets[128], attackSets[128];

bool separates(uint64_t multiplier) {
    Bitboard seen[64];
    bool used[64] = {};
    for (int i = 0; i < subsetCount; i++) {
        const int index = int((subsets[i] * multiplier) >> 58);
        if (!used[index]) {
            used[index] = true;
            seen[index] = attackSets[i];
        } else if (seen[index] != attackSets[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    uint64_t found[4][64] = {};
    long tries = 0;
    for (int kind = 0; kind < 4; kind++) {
        for (int sq = 0; sq < 64; sq++) {
            const Bitboard mask = walk(kind, sq, 0);
            if (!mask) continue;  // the index is always 0: any multiplier will do
            subsetCount = 0;
            Bitboard sub = 0;
            do {
                subsets[subsetCount] = sub;
                attackSets[subsetCount++] = walk(kind, sq, sub);
                sub = (sub - mask) & mask;
            } while (sub);

            bool kept = false;
            for (const Fixed& k : Kept) {
                if (k.kind != kind || k.sq != sq) continue;
                if (!separates(k.multiplier)) {
                    std::fprintf(stderr, "kept multiplier of %s %d fails\n", KindNames[kind], sq);
                    return 1;
                }
                found[kind][sq] = k.multiplier;
                kept = true;
            }
            while (!kept) {
                const uint64_t candidate = nextRandom() & nextRandom() & nextRandom();
                tries++;
                if (separates(candidate)) {
                    found[kind][sq] = candidate;
                    kept = true;
                }
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "found the multipliers in %.3f s (%ld candidates tried)\n", seconds, tries);

    std::printf(
        "// Multipliers of the line lookup, printed by tools/find_multipliers; rerun the tool\n"
        "// rather than editing by hand. Entry [kind][square]; 0 where the line mask is empty.\n"
        "// clang-format off\n"
        "#include \"board/attacks.h\"\n\n"
        "alignas(64) const uint64_t LineMultiplier[4][64] = {\n");
    for (int kind = 0; kind < 4; kind++) {
        std::printf("    {   // %s\n", KindNames[kind]);
        for (int sq = 0; sq < 64; sq += 4) {
            std::printf("        ");
            for (int i = 0; i < 4; i++)
                std::printf("0x%016" PRIX64 "ULL,%s", found[kind][sq + i], i < 3 ? " " : "");
            std::printf("  // %c%d-%c%d\n", 'a' + sq % 8, sq / 8 + 1, 'a' + (sq + 3) % 8, sq / 8 + 1);
        }
        std::printf("    },\n");
    }
    std::printf("};\n");
    return 0;
}
