#include "movegen/perft.h"

#include "movegen/legal.h"

uint64_t perft(const Position& pos, int depth, void (*rootMove)(Move move, uint64_t count)) {
    if (depth <= 0) return 1;
    uint64_t total = 0;
    forEachLegalMove(pos, [&](Move move, const Position& child) {
        const uint64_t below = depth > 1 ? perft(child, depth - 1) : 1;
        if (rootMove) rootMove(move, below);
        total += below;
    });
    return total;
}
