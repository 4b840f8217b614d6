#include "board/zobrist.h"

#include <random>

uint64_t PieceKeys[2][8][64];
uint64_t PawnKingKeys[2][8][64];

namespace {

// Default-constructed, the generator starts from 5489 as the reference one does.
std::mt19937 Generator;

}  // namespace

void seedRand(uint32_t value) { Generator = std::mt19937(value); }

uint32_t rand32() { return uint32_t(Generator()); }

void initKeys() {
    seedRand(1027);
    // Four draws per slot in this nesting, also for the pawn-and-king slots that end up 0, so
    // every slot keeps its value whatever is zeroed.
    for (int colour = 0; colour < 2; colour++)
        for (int kind = 0; kind < 8; kind++)
            for (int sq = 0; sq < 64; sq++) {
                uint64_t high = rand32();
                PieceKeys[colour][kind][sq] = high << 32 | rand32();
                high = rand32();
                PawnKingKeys[colour][kind][sq] = high << 32 | rand32();
                if (kind != Pawn && kind != King) PawnKingKeys[colour][kind][sq] = 0;
            }
}

uint64_t computeKey(const Position& pos) {
    uint64_t key = PieceKeys[0][0][pos.ctm & 1];
    for (int colour = 0; colour < 2; colour++)
        for (int kind = Pawn; kind <= King; kind++)
            for (Bitboard b = pos.pieces[colour][kind]; b;) key ^= PieceKeys[colour][kind][popLowest(b)];
    key ^= pos.chess960 ? chess960CastleTerm(~pos.rights & Chess960CastleSquares) : castleTerm(pos.rights);
    if (pos.ep) key ^= PieceKeys[1][0][bitscan(pos.ep)];
    return key;
}

uint64_t computePawnKey(const Position& pos) {
    uint64_t key = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int kind : {Pawn, King})
            for (Bitboard b = pos.pieces[colour][kind]; b;) key ^= PawnKingKeys[colour][kind][popLowest(b)];
    return key;
}
