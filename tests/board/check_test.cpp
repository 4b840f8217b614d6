#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "board/attacks.h"
#include "board/check.h"
#include "board/position.h"

namespace {

class Check : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttacks(); }
};

void put(Position& pos, int colour, int kind, int s) {
    pos.pieces[colour][kind] |= bit(s);
    pos.pieces[colour][Occupied] |= bit(s);
}

// "Ke1 Qd1 pe5 ke8": upper case white, lower case black, white to move.
Position place(const char* text) {
    Position pos = {};
    for (const char* p = text; *p; p++) {
        if (*p == ' ') continue;
        const char* letter = std::strchr("PNBRQKpnbrqk", p[0]);
        const int index = int(letter - "PNBRQKpnbrqk");
        put(pos, index / 6, Pawn + index % 6, makeSquare(p[1] - 'a', p[2] - '1'));
        p += 2;
    }
    return pos;
}

// The same position seen from the other side: colours swapped, ranks reversed.
Position mirror(const Position& pos) {
    Position result = {};
    for (int colour = 0; colour < 2; colour++)
        for (int kind = Pawn; kind <= King; kind++)
            for (Bitboard b = pos.pieces[colour][kind]; b;) put(result, colour ^ 1, kind, popLowest(b) ^ 56);
    return result;
}

// Does a piece of colour attack target? Worked out square by square from the geometry alone.
bool attacks(const Position& pos, int colour, int target) {
    const Bitboard all = occupancy(pos);
    for (int s = 0; s < 64; s++) {
        const int kind = kindOn(pos, colour, s);
        if (kind == NoPiece || s == target) continue;
        const int df = fileOf(target) - fileOf(s), dr = rankOf(target) - rankOf(s);
        const int adf = std::abs(df), adr = std::abs(dr);
        bool reaches = false;
        bool slides = false;
        switch (kind) {
        case Pawn: reaches = adf == 1 && dr == (colour == White ? 1 : -1); break;
        case Knight: reaches = adf * adr == 2; break;
        case King: reaches = adf <= 1 && adr <= 1; break;
        case Bishop: slides = adf == adr; break;
        case Rook: slides = adf == 0 || adr == 0; break;
        case Queen: slides = adf == adr || adf == 0 || adr == 0; break;
        }
        if (slides) {
            const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            reaches = true;
            for (int f = fileOf(s) + sf, r = rankOf(s) + sr; makeSquare(f, r) != target; f += sf, r += sr)
                if (all & bit(makeSquare(f, r))) reaches = false;
        }
        if (reaches) return true;
    }
    return false;
}

// Random placement: one king each, then up to 24 other pieces, pawns off the back ranks.
Position randomPosition(std::mt19937_64& rng) {
    Position pos = {};
    const int whiteKing = int(rng() % 64);
    int blackKing;
    do blackKing = int(rng() % 64);
    while (blackKing == whiteKing);
    put(pos, White, King, whiteKing);
    put(pos, Black, King, blackKing);
    const int extra = int(rng() % 25);
    for (int i = 0; i < extra; i++) {
        const int s = int(rng() % 64);
        const int kind = Pawn + int(rng() % 5);
        if (occupancy(pos) & bit(s)) continue;
        if (kind == Pawn && (rankOf(s) == 0 || rankOf(s) == 7)) continue;
        put(pos, int(rng() % 2), kind, s);
    }
    pos.ctm = int(rng() % 2);
    return pos;
}

}  // namespace

// Each row is checked as given and colour-mirrored; inCheck and kingAttacked must both agree.
TEST_F(Check, HandMadePositions) {
    struct Row {
        const char* pieces;
        int white, black;  // is that colour's king attacked
    };
    const Row rows[] = {
        {"Ke1 ke8", 0, 0},
        {"Ke1 Pd2 Pe2 Pf2 ke8 pd7 pe7 pf7", 0, 0},
        {"Ke1 nd3 ke8", 1, 0},  // knight
        {"Ke1 nd4 ke8", 0, 0},
        {"Ka1 nb3 kh8", 1, 0},  // knight from the corner's side
        {"Ke4 pd5 ke8", 1, 0},  // black pawn
        {"Ke4 pf5 ke8", 1, 0},
        {"Ke4 pe5 ke8", 0, 0},  // a pawn in front does not attack
        {"Ke4 pd3 ke8", 0, 0},  // nor one behind
        {"Ke1 Pd7 ke8", 0, 1},  // white pawn
        {"Ke1 Pe7 ke8", 0, 0},
        {"Ka4 pb5 kh8", 1, 0},  // edge files
        {"Kh4 pg5 ka8", 1, 0},
        {"Ka4 ph4 kh8", 0, 0},  // a4 + 7 is h4, no wrap-round
        {"Kh4 pa6 ka8", 0, 0},  // h4 + 9 is a6
        {"Kh1 Ph3 ka5", 0, 0},  // h3 is a5 - 9
        {"Kh1 Pb4 ka5", 0, 1},
        {"Ke1 re8 kh8", 1, 0},          // rook on the file
        {"Ke1 Pe2 re8 kh8", 0, 0},      // blocked by an own piece
        {"Ke1 pe4 re8 kh8", 0, 0},      // blocked by an enemy piece
        {"Ke1 Pe2 re4 re8 kh8", 0, 0},  // a rook behind a rook behind a pawn
        {"Ke1 ra1 kh8", 1, 0},          // rook on the rank
        {"Ke1 Bd1 ra1 kh8", 0, 0},
        {"Ke1 bb4 kh8", 1, 0},  // bishop
        {"Ke1 Pd2 bb4 kh8", 0, 0},
        {"Ke1 nc3 bb4 kh8", 0, 0},  // an enemy knight blocks
        {"Ke1 qa5 kh8", 1, 0},      // queen on a diagonal
        {"Ke1 qe7 kh8", 1, 0},      // queen on the file
        {"Ke1 qf3 kh8", 0, 0},      // knight distance is no queen line
        {"Ke1 qe2 kh8", 1, 0},      // adjacent queen, empty Between
        {"Ke1 qd2 kh8", 1, 0},
        {"Ke1 rd2 kh8", 0, 0},  // rook on a diagonal
        {"Ke1 be2 kh8", 0, 0},  // bishop on a file
        {"Ke1 be3 kh8", 0, 0},
        {"Ke4 ke5", 1, 1},  // kings side by side
        {"Ke4 kf5", 1, 1},
        {"Ke4 kg4", 0, 0},
        {"Ke1 Qe7 ke8", 0, 1},
        {"Ke1 Ra8 Nf6 ke8", 0, 1},  // double check
        {"Kg1 Bb5 Rf1 ke8 qg4 pf2", 1, 1},
    };
    for (const Row& row : rows) {
        const Position pos = place(row.pieces);
        const Position flipped = mirror(pos);
        EXPECT_EQ(kingAttacked(pos, White), row.white) << row.pieces;
        EXPECT_EQ(kingAttacked(pos, Black), row.black) << row.pieces;
        EXPECT_EQ(inCheck(pos, White), row.white) << row.pieces;
        EXPECT_EQ(inCheck(pos, Black), row.black) << row.pieces;
        EXPECT_EQ(kingAttacked(flipped, Black), row.white) << "mirrored " << row.pieces;
        EXPECT_EQ(kingAttacked(flipped, White), row.black) << "mirrored " << row.pieces;
        EXPECT_EQ(inCheck(flipped, Black), row.white) << "mirrored " << row.pieces;
        EXPECT_EQ(inCheck(flipped, White), row.black) << "mirrored " << row.pieces;
    }
}

TEST_F(Check, AttackMapExamples) {
    struct Row {
        const char* pieces;
        int colour;
        Bitboard expected;  // on the squares not holding that colour's pieces
    };
    const Row rows[] = {
        // Pawns attack whatever stands there; the king does not cover own pieces.
        {"Ka1 Pb2 kh8", White, bit(A2) | bit(B1) | bit(A3) | bit(C3)},
        // The rook's file stops at the first blocker of either colour, which is included.
        {"Ka1 Rd4 pd6 Nd2 kh8", White,
         bit(A2) | bit(B1) | bit(B2) | bit(D3) | bit(D5) | bit(D6) | bit(A4) | bit(B4) | bit(C4) | bit(E4)
             | bit(F4) | bit(G4) | bit(H4) | bit(B3) | bit(F3) | bit(F1) | bit(B1) | bit(E4) | bit(C4)},
    };
    for (const Row& row : rows) {
        const Position pos = place(row.pieces);
        const Bitboard others = ~pos.pieces[row.colour][Occupied];
        EXPECT_EQ(attacksOf(pos, row.colour) & others, row.expected & others) << row.pieces;
    }
}

// On random placements the attack map agrees with the square-by-square geometry on every square
// the colour does not hold, and both king tests agree with it, with or without an en-passant
// square set.
TEST_F(Check, RandomPlacementsAgreeWithGeometry) {
    std::mt19937_64 rng(31337);
    int attackedKings = 0;
    for (int n = 0; n < 4000; n++) {
        Position pos = randomPosition(rng);
        for (int colour = 0; colour < 2; colour++) {
            const Bitboard map = attacksOf(pos, colour);
            for (int s = 0; s < 64; s++) {
                if (pos.pieces[colour][Occupied] & bit(s)) continue;
                ASSERT_EQ((map >> s & 1) != 0, attacks(pos, colour, s)) << n << " " << colour << " " << s;
            }
            const int expected = attacks(pos, colour ^ 1, kingSquare(pos, colour));
            ASSERT_EQ(kingAttacked(pos, colour), expected) << n;
            ASSERT_EQ(inCheck(pos, colour), expected) << n;
            attackedKings += expected;

            Position withEp = pos;
            withEp.ep = bit(int(rng() % 8) + (rng() % 2 ? 16 : 40));
            EXPECT_EQ(attacksOf(withEp, colour), map);
            EXPECT_EQ(kingAttacked(withEp, colour), expected);
            EXPECT_EQ(inCheck(withEp, colour), expected);
        }
    }
    // The sample must hold plenty of both answers to mean anything.
    EXPECT_GT(attackedKings, 1000);
    EXPECT_LT(attackedKings, 7000);
}

// An en-passant square next to a king, where a pawn could "capture" onto it, changes nothing.
TEST_F(Check, EnPassantSquarePlaysNoPart) {
    Position pos = place("Ke1 Pe4 kd5 pf4");
    for (int colour = 0; colour < 2; colour++) {
        const Bitboard map = attacksOf(pos, colour);
        const int attacked = kingAttacked(pos, colour);
        pos.ep = bit(E3);
        EXPECT_EQ(attacksOf(pos, colour), map);
        EXPECT_EQ(kingAttacked(pos, colour), attacked);
        EXPECT_EQ(inCheck(pos, colour), attacked);
        pos.ep = 0;
    }
    EXPECT_EQ(kingAttacked(pos, Black), 1);  // the e4 pawn checks d5
}
