#include "movegen/perft.h"

#include "board/check.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"

uint64_t perft(const Position& pos, int depth, void (*rootMove)(Move move, uint64_t count)) {
    if (depth <= 0) return 1;
    // Every move is made and tested, at the last ply too; the keys and sums the count never reads
    // are left out of the make.
    Move list[MaxMoves];
    const int count = genAllMoves(pos, list);
    const int mover = sideToMove(pos);
    uint64_t total = 0;
    Position child;
    for (int i = 0; i < count; i++) {
        makeBoardMove(pos, child, list[i]);
        if (kingAttacked(child, mover)) continue;
        const uint64_t below = depth > 1 ? perft(child, depth - 1) : 1;
        if (rootMove) rootMove(list[i], below);
        total += below;
    }
    return total;
}
