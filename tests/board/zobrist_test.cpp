#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "board/fen.h"
#include "board/zobrist.h"

namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failed read the
// caller still goes on with the position.
Position readOrFail(const char* fen) {
    Position pos{};
    EXPECT_EQ(readFen(pos, fen), 0) << fen;
    return pos;
}

}  // namespace

TEST(Generator, ReferenceDraws) {
    struct Case {
        uint32_t start;
        std::vector<uint32_t> draws;
    } const cases[] = {
        {5489, {3499211612u, 581869302u, 3890346734u}},
        {1027, {0x1C0867AAu, 0xE28E2863u, 0x9A3C7DDBu, 0xEE8D67D5u}},
    };
    for (const Case& c : cases) {
        seedRand(c.start);
        for (size_t i = 0; i < c.draws.size(); i++) EXPECT_EQ(rand32(), c.draws[i]) << c.start << " draw " << i;
    }
}

// The first table key is the first two draws after seed 1027, joined high word first.
TEST(Keys, FirstSlotsAndDrawOrder) {
    EXPECT_EQ(PieceKeys[0][0][0], 0x1C0867AAE28E2863ULL);
    EXPECT_EQ(PawnKingKeys[0][0][0], 0u);

    // Slot i of the colour/kind/square nesting takes draws 4i..4i+3: piece key high and low,
    // then pawn-and-king key high and low (whether or not that one is kept).
    struct Slot {
        int colour, kind, sq;
    } const slots[] = {
        {0, 0, 1}, {0, 1, 8}, {0, 6, 4}, {1, 0, 20}, {1, 1, 52}, {1, 6, 63}, {1, 7, 63},
    };
    for (const Slot& s : slots) {
        seedRand(1027);
        // Example: colour 1, kind 1, square 52 is slot (8 + 1) * 64 + 52 = 628, so 2512 draws come
        // before it.
        const int index = (s.colour * 8 + s.kind) * 64 + s.sq;
        for (int i = 0; i < 4 * index; i++) rand32();
        uint64_t piece = uint64_t(rand32()) << 32;
        // A separate statement, since the two calls inside one expression could run in either
        // order and swap the halves.
        piece |= rand32();
        uint64_t pawnKing = uint64_t(rand32()) << 32;
        pawnKing |= rand32();
        EXPECT_EQ(PieceKeys[s.colour][s.kind][s.sq], piece) << index;
        if (s.kind == Pawn || s.kind == King) {
            EXPECT_EQ(PawnKingKeys[s.colour][s.kind][s.sq], pawnKing) << index;
        }
    }
}

TEST(Keys, PawnKingTableHoldsOnlyPawnsAndKings) {
    for (int colour = 0; colour < 2; colour++)
        for (int kind = 0; kind < 8; kind++)
            for (int sq = 0; sq < 64; sq++) {
                const bool kept = kind == Pawn || kind == King;
                EXPECT_EQ(PawnKingKeys[colour][kind][sq] != 0, kept) << colour << " " << kind << " " << sq;
            }
}

TEST(Keys, AllDistinct) {
    std::set<uint64_t> seen;
    for (int colour = 0; colour < 2; colour++)
        for (int kind = 0; kind < 8; kind++)
            for (int sq = 0; sq < 64; sq++) {
                seen.insert(PieceKeys[colour][kind][sq]);
                // Zero marks a slot that is not kept; inserting it would add one extra value to
                // the set.
                if (PawnKingKeys[colour][kind][sq]) seen.insert(PawnKingKeys[colour][kind][sq]);
            }
    // 1024 piece keys plus 256 pawn and king keys, 1280 in all.
    EXPECT_EQ(seen.size(), size_t(2 * 8 * 64 + 2 * 2 * 64));
}

// A set bit in rights marks a square. A rook corner counts only if its king square is marked too,
// and the counted corners are multiplied together as one mask, not one by one.
TEST(Keys, CastleTermNeedsBothSquaresOfAPair) {
    const uint64_t m = CastleMultiplier;
    struct Case {
        Bitboard rights;
        uint64_t term;
    } const cases[] = {
        {0, 0},
        {0x6E0000000000006EULL, 0},  // start position
        {bit(E1), 0},
        {bit(A1) | bit(H1) | bit(A8) | bit(H8), 0},  // rooks without kings
        {bit(A1) | bit(E1), bit(A1) * m},
        {bit(E1) | bit(H1), bit(H1) * m},
        {bit(A8) | bit(E8), bit(A8) * m},
        {bit(E8) | bit(H8), bit(H8) * m},
        {0xFF000000000000FFULL, (bit(A1) | bit(H1) | bit(A8) | bit(H8)) * m},
        {~Bitboard(0), (bit(A1) | bit(H1) | bit(A8) | bit(H8)) * m},
    };
    for (const Case& c : cases) EXPECT_EQ(castleTerm(c.rights), c.term) << std::hex << c.rights;
}

TEST(Keys, SideToMoveAndEnPassantTerms) {
    const Position white = readOrFail("4k3/8/8/8/3pP3/8/8/4K3 w - -");
    const Position black = readOrFail("4k3/8/8/8/3pP3/8/8/4K3 b - -");
    const Position withEp = readOrFail("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    // Stops here if the en passant square was dropped, as the key comparison below would then mean
    // nothing.
    ASSERT_EQ(withEp.ep, bit(E3));
    EXPECT_EQ(white.key ^ black.key, PieceKeys[0][0][0] ^ PieceKeys[0][0][1]);
    EXPECT_EQ(withEp.key ^ black.key, PieceKeys[1][0][E3]);
    EXPECT_EQ(white.pawnkey, black.pawnkey);
    EXPECT_EQ(withEp.pawnkey, black.pawnkey);
    // The keys set while reading the FEN must equal those computed afresh from the finished
    // position.
    for (const Position* p : {&white, &black, &withEp}) {
        EXPECT_EQ(p->key, computeKey(*p));
        EXPECT_EQ(p->pawnkey, computePawnKey(*p));
    }
}

TEST(Keys, PawnKeySeesOnlyPawnsAndKings) {
    // Same pawns and kings as b, but with other pieces and castling rights; c differs from b only
    // in the white king's square.
    const Position a = readOrFail("r3k2r/pppq1ppp/2n5/8/8/2N5/PPPQ1PPP/R3K2R w KQkq -");
    const Position b = readOrFail("4k3/ppp2ppp/8/8/8/8/PPP2PPP/4K3 w - -");
    const Position c = readOrFail("4k3/ppp2ppp/8/8/8/8/PPP2PPP/3K4 w - -");
    EXPECT_EQ(a.pawnkey, b.pawnkey);
    EXPECT_NE(a.key, b.key);
    EXPECT_NE(b.pawnkey, c.pawnkey);
}

// The castling term changes only when both squares of a king-rook pair are marked. A king that
// steps out and back (Ke1e2 ... Ke2e1) marks e1 and e2 alone: same key as the start position.
// Losing only the long castle marks a1 alone: same key too. Marking e1 and h1 changes it.
TEST(Keys, CastlingTermChangesOnlyWithAMarkedPair) {
    const Position start = readOrFail(StartFen);
    Position toured = start;
    toured.rights |= bit(E1) | bit(E2);
    // Changing rights leaves the stored key as it was, so the key is computed anew.
    EXPECT_EQ(computeKey(toured), start.key);
    toured.rights |= bit(H1);
    EXPECT_EQ(computeKey(toured), start.key ^ bit(H1) * CastleMultiplier);

    struct Case {
        const char* castling;
        // Rook corners whose pair is marked: "kq" lacks both white castles, which marks e1 with a1
        // and h1.
        Bitboard pairs;
    } const cases[] = {
        {"Kkq", 0},
        {"kq", bit(A1) | bit(H1)},
        {"KQ", bit(A8) | bit(H8)},
        {"-", bit(A1) | bit(H1) | bit(A8) | bit(H8)},
    };
    for (const Case& c : cases) {
        char fen[100];
        std::snprintf(fen, sizeof fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w %s -", c.castling);
        // The start position's own castling term is zero, so the XOR brings in the whole new term.
        EXPECT_EQ(readOrFail(fen).key, start.key ^ c.pairs * CastleMultiplier) << c.castling;
    }
}

// Chess960 rights are keyed by their rooks' files: two records alike but for which rook of a side
// castles have different keys, and neither has the key of the record without rights; a standard
// placement read as Chess960 has a key of its own.
TEST(Keys, Chess960RightsAreKeyedByTheirRooksFiles) {
    auto read960 = [](const char* fen) {
        Position pos{};
        EXPECT_EQ(readFen(pos, fen, true), 0) << fen;
        EXPECT_EQ(pos.key, computeKey(pos)) << fen;
        return pos.key;
    };
    const std::vector<uint64_t> keys = {
        read960("rr2k3/8/8/8/8/8/8/RR2K3 w Q - 0 1"),
        read960("rr2k3/8/8/8/8/8/8/RR2K3 w B - 0 1"),
        read960("rr2k3/8/8/8/8/8/8/RR2K3 w - - 0 1"),
        read960("rr2k3/8/8/8/8/8/8/RR2K3 w q - 0 1"),
        read960("1r2kr2/8/8/8/8/8/8/1R2KR2 w BFbf - 0 1"),
        read960("1r2kr2/8/8/8/8/8/8/1R2KR2 w Fbf - 0 1"),
        read960("1r2kr2/8/8/8/8/8/8/1R2KR2 w - - 0 1"),
        readOrFail("1r2kr2/8/8/8/8/8/8/1R2KR2 w - - 0 1").key,
        read960("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"),
        readOrFail("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").key,
    };
    EXPECT_EQ(std::set<uint64_t>(keys.begin(), keys.end()).size(), keys.size());
}
