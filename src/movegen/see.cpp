#include "movegen/see.h"

#include "board/attacks.h"
#include "board/move.h"

const int32_t SeeValue[8] = {0, 1, 3, 3, 5, 9, 999, 0};
const int32_t ThreatValue[8] = {0, 2, 6, 6, 9, 17, 999, 0};

namespace {

// A piece that recaptures counts by these, whatever column valued the first capture.
constexpr int32_t LaterValue[7] = {0, 1, 3, 3, 5, 10, 999};

}  // namespace

// One forward pass with a bound per side instead of a list of gains. After a capture by Y with
// score S (Y's view), X may stop and keep -S. A capture that did not lift Y above what Y had
// already secured, while stopping is good enough for X, decides the exchange at once.
int exchangeValue(const Position& pos, Move move, int sideFlag, const int32_t* firstValue) {
    const int to = moveTo(move);
    const int from = moveFrom(move);
    const int us = (pos.ctm ^ sideFlag) & 1;
    const int them = us ^ 1;

    int score = from == to ? 0 : firstValue[kindOn(pos, them, to)];
    int onTarget = firstValue[kindOn(pos, us, from)];

    // Every piece standing on a line, a knight's jump, a king's step or a pawn's capture from the
    // target, whatever stands in between; the moving piece has left and the victim is taken.
    const Bitboard* w = pos.pieces[White];
    const Bitboard* b = pos.pieces[Black];
    const Bitboard target = bit(to);
    const Bitboard queens = w[Queen] | b[Queen];
    const Bitboard all = (DiagonalLines[to] & (w[Bishop] | b[Bishop] | queens))
                       | (OrthogonalLines[to] & (w[Rook] | b[Rook] | queens))
                       | (KnightAttacks[to] & (w[Knight] | b[Knight])) | (KingAttacks[to] & (w[King] | b[King]))
                       | (pawnAttacks(Black, target) & w[Pawn]) | (pawnAttacks(White, target) & b[Pawn]);
    Bitboard attackers[2];
    attackers[us] = all & pos.pieces[us][Occupied] & ~bit(from);
    attackers[them] = all & pos.pieces[them][Occupied] & ~target;
    Bitboard occ = occupancy(pos) & ~(bit(from) | target);

    int bound[2] = {-9999, -9999};
    int y = us;
    for (;;) {
        const int x = y ^ 1;
        if (-score >= bound[x]) {
            if (score <= bound[y]) {
                bound[x] = -bound[y];
                break;
            }
            bound[x] = -score;
        }

        // x's next capturer: the cheapest kind whose lowest-numbered piece has a clear line.
        // Pawns, knights and the king are never on a line with squares between, so the one
        // test serves every kind.
        const Bitboard* p = pos.pieces[x];
        int kind = Pawn;
        int sq = 0;
        for (; kind <= King; kind++) {
            Bitboard candidates = attackers[x] & p[kind];
            if (candidates == 0) continue;
            sq = bitscan(candidates);
            if ((Between[to][sq] & occ) == 0) break;
        }
        if (kind > King) {
            if (bound[y] <= score) bound[y] = -bound[x];
            break;
        }
        attackers[x] &= ~bit(sq);
        occ &= ~bit(sq);
        score = onTarget - score;
        onTarget = LaterValue[kind];
        y = x;
    }
    return bound[us];
}

int see(const Position& pos, Move move, int sideFlag) { return exchangeValue(pos, move, sideFlag, SeeValue); }
