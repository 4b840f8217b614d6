#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/check.h"
#include "board/fen.h"
#include "board/invariants.h"
#include "board/move.h"
#include "board/zobrist.h"
#include "movegen/generate.h"

namespace {

// A record whose every field readFen does not compute from the text carries a mark: an accepted
// text must clear them all, a refused one must leave them all.
Position markedRecord() {
    Position pos{};
    pos.phase = 77;
    pos.moved = 5;
    pos.captured = 3;
    return pos;
}

void expectMarksKept(const Position& pos, const std::string& where) {
    EXPECT_EQ(pos.phase, 77) << where;
    EXPECT_EQ(pos.moved, 5) << where;
    EXPECT_EQ(pos.captured, 3) << where;
}

void expectSameRecord(const Position& a, const Position& b, const std::string& where) {
    EXPECT_EQ(a.ctm, b.ctm) << where;
    EXPECT_EQ(a.incheck, b.incheck) << where;
    for (int colour = 0; colour < 2; colour++)
        for (int kind = 0; kind < 7; kind++) EXPECT_EQ(a.pieces[colour][kind], b.pieces[colour][kind]) << where;
    EXPECT_EQ(a.rights, b.rights) << where;
    EXPECT_EQ(a.ep, b.ep) << where;
    EXPECT_EQ(a.key, b.key) << where;
    EXPECT_EQ(a.pawnkey, b.pawnkey) << where;
    EXPECT_EQ(a.last, b.last) << where;
    EXPECT_EQ(a.prev, b.prev) << where;
}

// What every accepted record must satisfy for the search to trust it.
void expectSound(const Position& pos, const std::string& where) {
    for (int colour = 0; colour < 2; colour++) {
        Bitboard all = 0;
        for (int kind = Pawn; kind <= King; kind++) {
            EXPECT_EQ(all & pos.pieces[colour][kind], 0u) << where;
            all |= pos.pieces[colour][kind];
        }
        EXPECT_EQ(pos.pieces[colour][0], all) << where;
        EXPECT_EQ(popcount(pos.pieces[colour][King]), 1) << where;
        EXPECT_LE(popcount(all), 16) << where;
        EXPECT_EQ(pos.pieces[colour][Pawn] & (Rank1Bits | Rank8Bits), 0u) << where;
    }
    EXPECT_EQ(pos.pieces[White][0] & pos.pieces[Black][0], 0u) << where;
    EXPECT_TRUE(pos.ctm == 0 || pos.ctm == 1) << where;
    EXPECT_EQ(pos.key, computeKey(pos)) << where;
    EXPECT_EQ(pos.pawnkey, computePawnKey(pos)) << where;
    EXPECT_EQ(pos.incheck, inCheck(pos, pos.ctm & 1)) << where;
    EXPECT_EQ(inCheck(pos, (pos.ctm & 1) ^ 1), 0) << where;
    EXPECT_EQ(pos.prev, nullptr) << where;
    EXPECT_LE(popcount(pos.ep), 1) << where;
    // A complete record: the phase computed, the fields of a move clear.
    EXPECT_EQ(positionFault(pos), nullptr) << where;
    EXPECT_EQ(pos.moved, 0) << where;
    EXPECT_EQ(pos.captured, 0) << where;
    // The generators write into lists of MaxMoves entries; give them more room to see the count.
    Move list[4 * MaxMoves];
    EXPECT_LE(genAllMoves(pos, list), MaxMoves) << where;
    char text[FenBufferSize + 16];
    std::memset(text, 'x', sizeof text);
    writeFen(pos, text);
    EXPECT_LT(std::strlen(text), size_t(FenBufferSize)) << where;
}

}  // namespace

TEST(FenRead, StartPositionRecord) {
    Position empty = markedRecord();
    Position full = markedRecord();
    ASSERT_EQ(readFen(empty, ""), 0);
    ASSERT_EQ(readFen(full, StartFen), 0);
    expectSameRecord(empty, full, "empty text vs start FEN");
    expectSound(empty, "start position");
    EXPECT_EQ(full.ctm, 0);
    EXPECT_EQ(full.rights, 0x6E0000000000006EULL);
    EXPECT_EQ(full.ep, 0u);
    EXPECT_EQ(full.last, 0u);
    EXPECT_EQ(full.incheck, 0);
    EXPECT_EQ(full.pieces[White][Pawn], 0x000000000000FF00ULL);
    EXPECT_EQ(full.pieces[Black][Pawn], 0x00FF000000000000ULL);
    EXPECT_EQ(full.pieces[White][King], bit(E1));
    EXPECT_EQ(full.pieces[Black][Queen], bit(D8));
    EXPECT_EQ(full.pieces[Black][Rook], bit(A8) | bit(H8));
    EXPECT_EQ(full.pieces[White][0], 0xFFFFULL);
    expectSound(full, "start position");
}

TEST(FenRead, SideToMoveAndCheck) {
    struct Case {
        const char* fen;
        int ctm, incheck;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0},   {"4k3/8/8/8/8/8/8/4K3 b - -", 1, 0},
        {"4k3/8/8/8/8/8/8/r3K3 w - -", 0, 1},  {"4k3/8/8/8/8/3n4/8/4K3 w - -", 0, 1},
        {"4k3/8/8/8/8/8/8/4K2R b - -", 1, 0},  {"4k3/3P4/8/8/8/8/8/4K3 b - -", 1, 1},
        {"4k3/8/8/1B6/8/8/8/4K3 b - -", 1, 1},
    };
    for (const auto& c : cases) {
        Position pos{};
        ASSERT_EQ(readFen(pos, c.fen), 0) << c.fen;
        EXPECT_EQ(pos.ctm, c.ctm) << c.fen;
        EXPECT_EQ(pos.incheck, c.incheck) << c.fen;
    }
}

TEST(FenWrite, RoundTrips) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
        {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
        {"rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - - 6 5",
         "rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - -"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - -"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -"},
        {"7k/8/8/8/8/8/8/K7 b - -", "7k/8/8/8/8/8/8/K7 b - -"},
        {"k7/8/8/8/8/8/8/7K w - -", "k7/8/8/8/8/8/8/7K w - -"},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -",
         "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -"},
        // Counts written as two digits in a row read as their sum: the rank still has 8 squares.
        {"4k3/8/8/8/8/8/8/22K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
    };
    for (const Case& c : cases) {
        Position pos{};
        ASSERT_EQ(readFen(pos, c.in), 0) << c.in;
        char text[FenBufferSize];
        writeFen(pos, text);
        EXPECT_STREQ(text, c.out) << c.in;
        // And the written text reads back into the same boards.
        Position again{};
        ASSERT_EQ(readFen(again, text), 0) << text;
        for (int colour = 0; colour < 2; colour++)
            for (int kind = 0; kind < 7; kind++)
                EXPECT_EQ(again.pieces[colour][kind], pos.pieces[colour][kind]) << text;
    }
}

// The fifth and sixth fields: read when they start with a digit (held to the limit; the move
// number at least 1), clock 0 and move 1 when missing or not a number.
TEST(FenRead, Counters) {
    const struct Case {
        const char* fen;
        int halfmoves, movenumber;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 99 80", 99, 80},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7", 7, 1},
        {"4k3/8/8/8/8/8/8/4K3 w", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - x y", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - -3 -4", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12x 34y", 12, 34},
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 0", 5, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 30000 30000", 30000, 30000},
        {"4k3/8/8/8/8/8/8/4K3 w - - 30001 99999999999999999999", 30000, 30000},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 3 9", 3, 9},
        {"4k3/8/8/8/8/8/8/4K3 w   -   -   4   5", 4, 5},
        {"", 0, 1},
    };
    for (const Case& c : cases) {
        Position pos = markedRecord();
        ASSERT_EQ(readFen(pos, c.fen), 0) << c.fen;
        EXPECT_EQ(pos.halfmoves, c.halfmoves) << c.fen;
        EXPECT_EQ(pos.movenumber, c.movenumber) << c.fen;
        // The counters are in no key.
        Position plain{};
        ASSERT_EQ(readFen(plain, "4k3/8/8/8/8/8/8/4K3 w - -"), 0);
        if (std::string(c.fen).rfind("4k3/8/8/8/8/8/8/4K3 w", 0) == 0) {
            EXPECT_EQ(pos.key, plain.key) << c.fen;
        }
    }
}

TEST(FenWrite, FullFen) {
    const struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40"},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 1 2", "r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 1 2"},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"},
        // An en-passant square no pawn can take on is not kept, and so not written.
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 30", "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 30"},
        {"8/8/8/8/8/8/8/K6k b - - 30000 30000", "8/8/8/8/8/8/8/K6k b - - 30000 30000"},
    };
    for (const Case& c : cases) {
        Position pos{};
        ASSERT_EQ(readFen(pos, c.in), 0) << c.in;
        char text[FullFenBufferSize];
        writeFullFen(pos, text);
        EXPECT_STREQ(text, c.out) << c.in;
        // The short form keeps its text: placement and side to move.
        char shortText[FenBufferSize];
        writeFen(pos, shortText);
        EXPECT_EQ(std::string(text).rfind(std::string(shortText, std::strlen(shortText) - 4), 0), 0u) << c.in;
    }
    // The longest: 64 men, all four rights, an en-passant square, the largest counters.
    Position pos{};
    for (int sq = 0; sq < 64; sq++) pos.pieces[sq & 1][1 + sq % 5] |= bit(sq);
    pos.rights = 0;
    pos.ep = bit(E3);
    pos.halfmoves = pos.movenumber = 65535;
    char text[FullFenBufferSize + 8];
    std::memset(text, 'x', sizeof text);
    writeFullFen(pos, text);
    EXPECT_STREQ(text + 71, " w KQkq e3 65535 65535");
    EXPECT_LT(std::strlen(text), size_t(FullFenBufferSize));
}

TEST(FenWrite, LongestTextFitsTheBuffer) {
    // 64 pieces, no counts: 71 placement characters plus " b - -".
    Position pos{};
    for (int sq = 0; sq < 64; sq++) pos.pieces[sq & 1][1 + sq % 5] |= bit(sq);
    pos.ctm = 3;
    char text[FenBufferSize + 8];
    std::memset(text, 'x', sizeof text);
    writeFen(pos, text);
    EXPECT_EQ(std::strlen(text), size_t(FenBufferSize - 1));
    EXPECT_STREQ(text + 71, " b - -");
}

TEST(FenRead, Castling) {
    // Short and long for white, then short and long for black.
    auto castles = [](const Position& pos) {
        std::string s;
        s += (pos.rights & (bit(E1) | bit(H1))) ? '-' : 'K';
        s += (pos.rights & (bit(A1) | bit(E1))) ? '-' : 'Q';
        s += (pos.rights & (bit(E8) | bit(H8))) ? '-' : 'k';
        s += (pos.rights & (bit(A8) | bit(E8))) ? '-' : 'q';
        return s;
    };
    struct Case {
        const char* fen;
        const char* rights;
    } const cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", "K--q"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qK -", "K--q"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - -", "----"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w xQ-k7 -", "-Qk-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w", "----"},
        // Rights survive only with king and rook at home.
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq -", "-Qkq"},
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq -", "K-kq"},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", "--kq"},
        {"4k2r/8/8/8/8/8/8/R3K2R w KQkq -", "KQk-"},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq -", "KQ-q"},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq -", "KQ--"},
        {"R1n1k2r/8/8/8/8/8/8/r1N1K2R w KQkq -", "K-k-"},  // rooks of the wrong colour
    };
    for (const Case& c : cases) {
        Position pos{};
        ASSERT_EQ(readFen(pos, c.fen), 0) << c.fen;
        EXPECT_EQ(castles(pos), c.rights) << c.fen;
        // Only the six castling squares may lose their marks.
        EXPECT_EQ(pos.rights | 0x9100000000000091ULL, 0xFF000000000000FFULL) << c.fen;
        EXPECT_EQ(pos.key, computeKey(pos)) << c.fen;
    }
}

// Chess960's castling field: Shredder-FEN file letters and X-FEN's KQkq (the outermost rook of
// that side) in any mix. Only the squares of the kings and rooks whose rights stand lose their
// marks; the full FEN writes X-FEN (an inner rook by its file) and reads back to the same record.
TEST(FenRead, Chess960Castling) {
    struct Case {
        const char* fen;
        const char* written;  // the castling field writeFullFen gives
        Bitboard unmarked;
    } const cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "KQkq",
         bit(F1) | bit(G1) | bit(H1) | bit(F8) | bit(G8) | bit(H8)},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", "KQkq",
         bit(F1) | bit(G1) | bit(H1) | bit(F8) | bit(G8) | bit(H8)},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w Hq - 2 9", "Kq",
         bit(G1) | bit(H1) | bit(F8) | bit(G8)},
        // Inner rooks castle by their file; the outer one of a side by K or Q.
        {"rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w BHb - 0 1", "KBb",
         bit(B1) | bit(E1) | bit(H1) | bit(B8) | bit(E8)},
        {"rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w KQq - 0 1", "KQq",
         bit(A1) | bit(E1) | bit(H1) | bit(A8) | bit(E8)},
        // Dropped: a file without a rook of that colour on its first rank, a second rook for a side
        // that has one, a king off its first rank; other characters are passed over.
        {"rk5r/8/8/8/8/8/8/RK5R w CAHha - 0 1", "KQkq",
         bit(A1) | bit(B1) | bit(H1) | bit(A8) | bit(B8) | bit(H8)},
        {"rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w QB - 0 1", "Q", bit(A1) | bit(E1)},
        {"rr2k3/ppp1pppp/8/3p4/3P4/8/PPP1PPP1/RR2K2R w BQ - 0 1", "B", bit(B1) | bit(E1)},
        {"r3k2r/8/8/8/8/8/8/R3K2r w AHah - 0 1", "Qkq", bit(A1) | bit(E1) | bit(A8) | bit(E8) | bit(H8)},
        {"r6r/4k3/8/8/8/8/4K3/R6R w AHah - 0 1", "-", 0},
        {"rk5r/8/8/8/8/8/8/RK5R w x-A7a - 0 1", "Qq", bit(A1) | bit(B1) | bit(A8) | bit(B8)},
        // A king on a corner still castles with the rook beyond it.
        {"6k1/8/8/8/8/8/8/K6R w K - 0 1", "K", bit(A1) | bit(H1)},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Position pos{};
        ASSERT_EQ(readFen(pos, c.fen, true), 0);
        EXPECT_TRUE(pos.chess960);
        EXPECT_EQ(~pos.rights & (Rank1Bits | Rank8Bits), c.unmarked);
        EXPECT_EQ(positionFault(pos), nullptr);
        char text[FullFenBufferSize];
        writeFullFen(pos, text);
        std::string written = text;
        written = written.substr(written.find(' ') + 3);
        EXPECT_EQ(written.substr(0, written.find(' ')), c.written);
        Position again{};
        ASSERT_EQ(readFen(again, text, true), 0) << text;
        expectSameRecord(again, pos, text);
    }
}

TEST(FenRead, EnPassant) {
    struct Case {
        const char* fen;
        Bitboard ep;
        Move last;
    } const cases[] = {
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", bit(E3), makeMoveWord(E2, E4)},
        {"4k3/8/8/8/p3P3/8/8/4K3 b - e3 0 1", 0, makeMoveWord(E2, E4)},
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3", bit(E3), makeMoveWord(E2, E4)},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6", bit(E6), makeMoveWord(E7, E5)},
        {"4k3/8/8/4p3/8/8/8/4K3 w - e6", 0, makeMoveWord(E7, E5)},
        // Beside means on the same rank: no wrap from the a-file to the h-file.
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3", bit(A3), makeMoveWord(A2, A4)},
        {"4k3/8/8/8/P6p/8/8/4K3 b - a3", 0, makeMoveWord(A2, A4)},
        {"4k3/8/8/8/p6P/8/8/4K3 b - h3", 0, makeMoveWord(H2, H4)},
        // Squares no double push can have crossed read as "-".
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3", 0, 0},     // no pawn on e4
        {"4k3/8/8/8/3pN3/8/8/4K3 b - e3", 0, 0},    // a knight there
        {"4k3/8/8/8/3pp3/8/8/4K3 b - e3", 0, 0},    // a pawn of the side to move
        {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3", 0, 0},  // crossed square taken
        {"4k3/8/8/8/3pP3/8/4P3/4K3 b - e3", 0, 0},  // origin taken
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3", 0, 0},    // white pushed, white to move
        {"4k3/8/8/3Pp3/8/8/8/4K3 b - e6", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e4", 0, 0},  // rank of no crossed square
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e1", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - i3", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - E3", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e9", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - -", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b -", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b", 0, 0},
    };
    for (const Case& c : cases) {
        Position pos{};
        ASSERT_EQ(readFen(pos, c.fen), 0) << c.fen;
        EXPECT_EQ(pos.ep, c.ep) << c.fen;
        EXPECT_EQ(pos.last, c.last) << c.fen;
        EXPECT_EQ(pos.key, computeKey(pos)) << c.fen;
    }
    // The en-passant term is the only difference a kept square makes to the key.
    Position with{}, without{};
    ASSERT_EQ(readFen(with, cases[0].fen), 0);
    ASSERT_EQ(readFen(without, "4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1"), 0);
    EXPECT_EQ(with.key ^ without.key, PieceKeys[1][0][E3]);
    EXPECT_EQ(with.pawnkey, without.pawnkey);
}

TEST(FenRead, RefusedPositions) {
    struct Case {
        const char* fen;
        FenError error;
    } const cases[] = {
        {"8/8/8/8/8/8/8/8 w - -", FenError::KingCount},
        {"4k3/8/8/8/8/8/8/8 w - -", FenError::KingCount},
        {"8/8/8/8/8/8/8/4K3 b - -", FenError::KingCount},
        {"4k3/8/8/8/8/8/8/3KK3 w - -", FenError::KingCount},
        {"3kk3/8/8/8/8/8/8/4K3 w - -", FenError::KingCount},
        {" w - -", FenError::BadPlacement},
        {"QQQQQQQQ/QQQQQQQQ/QQQQ4/8/8/8/8/k6K w - -", FenError::TooManyMen},
        {"pppppppp/pppppppp/p7/8/8/8/8/k6K b - -", FenError::TooManyMen},
        {"QQQQQQQ1/QQQQQQQ1/1K6/8/8/8/8/7k w - -", FenError::TooManyPromoted},
        {"4k3/8/8/8/8/8/PPPPPPPP/NNN1K3 w - -", FenError::TooManyPromoted},
        {"4k3/pppppppp/8/8/8/8/8/qq2K3 b - -", FenError::TooManyPromoted},
        {"4k3/8/8/8/8/8/8/P3K3 w - -", FenError::PawnOnBackRank},
        {"P3k3/8/8/8/8/8/8/4K3 w - -", FenError::PawnOnBackRank},
        {"4k2p/8/8/8/8/8/8/4K3 w - -", FenError::PawnOnBackRank},
        {"4k3/8/8/8/8/8/8/4K2p b - -", FenError::PawnOnBackRank},
        // Nine pawns, one on h1: the pawn that cannot stand there is the reason, not the count.
        {"4k3/8/8/8/8/8/PPPPPPPP/4K2P w - -", FenError::PawnOnBackRank},
        {"4k2R/8/8/8/8/8/8/4K3 w - -", FenError::OpponentInCheck},
        {"4k3/8/8/8/8/8/8/4R1K1 w - -", FenError::OpponentInCheck},
        {"4k3/3P4/8/8/8/8/8/4K3 w - -", FenError::OpponentInCheck},
        {"4k3/8/8/8/8/8/8/r3K3 b - -", FenError::OpponentInCheck},
        {"8/8/8/8/8/8/3k4/4K3 w - -", FenError::OpponentInCheck},  // kings side by side
        // Placements that are not eight ranks of eight squares of known letters, each of which
        // once read as some other position.
        {"0/8/8/8/8/8/8/K6k w - -", FenError::BadPlacement},       // an empty rank
        {"4k3/8/8/8/8/8/8/4K w - -", FenError::BadPlacement},      // a short last rank
        {"4k/8/8/8/8/8/8/4K3 w - -", FenError::BadPlacement},      // a short first rank
        {"4k3/8/8/8/8/8/4K3 w - -", FenError::BadPlacement},       // seven ranks
        {"4k3/8/8/8/8/8/8/4K3/8 w - -", FenError::BadPlacement},   // a ninth rank
        {"4k3/8/8/8/8/8/8/4K3/ w - -", FenError::BadPlacement},    // a ninth, empty
        {"4k3/8/8/8/8/8/8/xxxxK3 w - -", FenError::BadPlacement},  // unknown letters
        {"4k3/08/8/8/8/8/8/4K3 w - -", FenError::BadPlacement},    // a 0
        {"4k3/9/8/8/8/8/8/4K3 w - -", FenError::BadPlacement},     // a 9
        {"4k3/8/8/8/8/8/8/4K4 w - -", FenError::BadPlacement},     // nine squares
        {"4k3/8/8/8/8/8/8/4K3Q w - -", FenError::BadPlacement},    // a man past h1
        {"4k3/8/8/8/8/8/8/4K3 w - - extra", FenError::None},       // later fields are free
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w", FenError::BadPlacement},
    };
    for (const Case& c : cases) {
        // A refused text leaves the record as it was.
        Position pos = markedRecord();
        const Position before = pos;
        EXPECT_EQ(readFen(pos, c.fen), int(c.error)) << c.fen;
        if (c.error == FenError::None) continue;
        expectSameRecord(pos, before, c.fen);
        expectMarksKept(pos, c.fen);
    }
}

TEST(FenRead, MostMobilePositionIsAccepted) {
    // 218 legal moves, the most any position is known to have; its nine queens, eight of them
    // promoted, fit the rule on promoted pieces.
    Position pos{};
    ASSERT_EQ(readFen(pos, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -"), 0);
    Move list[4 * MaxMoves];
    EXPECT_EQ(genAllMoves(pos, list), 218);
}

TEST(FenErrors, EveryCodeHasText) {
    for (int e = 0; e <= int(FenError::BadPlacement); e++) {
        ASSERT_NE(fenErrorText(e), nullptr);
        EXPECT_GT(std::strlen(fenErrorText(e)), 3u) << e;
    }
    EXPECT_STREQ(fenErrorText(-1), "unknown error");
    EXPECT_STREQ(fenErrorText(1000), "unknown error");
}

TEST(FenRead, LongTextsAndLargeCounts) {
    // Placements that stay inside the 254 characters read, and tails that run past them.
    std::string queens(240, 'Q');
    std::string digits(240, '9');
    std::string slashes(240, '/');
    std::string kings = "k" + std::string(238, 'K');
    std::string tail(300, 'K');
    const std::string texts[] = {
        queens + " w - -",
        digits + " w - -",
        slashes + " w - -",
        kings + " w - -",
        "4k3/8/8/8/8/8/8/4K3 w " + tail,
        "4k3/8/8/8/8/8/8/4K3 w - " + tail,
        "4k3/8/8/8/8/8/8/4K3 b - e3 " + tail,
        "99/99/99/4k3/8/8/8/4K3 w - -",
        "4k3/8/8/8/8/8/8/4K3999999999999pppppppPPPPPPPkKqQ w - -",
        "4k3/8/8/8/8/8/8/4K3/8/8/8/Q7/rrrr w - -",
        "4k3/8/8/8/8/8/8/4K39Q w - -",
        "9/4k3/8/8/8/8/8/8/4K3 w - -",
    };
    for (const std::string& text : texts) {
        Position pos = markedRecord();
        const int error = readFen(pos, text.c_str());
        if (error == 0) expectSound(pos, text);
        else expectMarksKept(pos, text);
    }
    // A placement running past h1 is refused, never read as a board without the extra men.
    Position pos{};
    EXPECT_EQ(readFen(pos, "4k3/8/8/8/8/8/8/4K39Q w - -"), int(FenError::BadPlacement));
    // Text past the 254th character is not read: the side letter there counts as missing.
    const std::string farSide = "4k3/8/8/8/8/8/8/4K3" + std::string(240, ' ') + "w - -";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(readFen(pos, farSide.c_str()), int(FenError::BadSideToMove));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error in ctm"), std::string::npos);
    const std::string nearSide = "4k3/8/8/8/8/8/8/4K3" + std::string(234, ' ') + "b - -";
    ASSERT_EQ(readFen(pos, nearSide.c_str()), 0);
    EXPECT_EQ(pos.ctm, 1);
}

// Mutations of real FENs, with the side field kept valid so the reader returns: every result is
// either a refusal or a sound record, and the untouched fields stay untouched.
TEST(FenRead, MutatedTextsAreRefusedOrSound) {
    const char* const bases[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8",
        "4k3/8/8/8/3pP3/8/8/4K3",
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1",
    };
    const char alphabet[] = "PNBRQKpnbrqk0123456789/x-";
    const char* const castlings[] = {"KQkq", "-", "Kq", "kqKQxx", "", "HAha", "BgCdeQ"};
    const char* const eps[] = {"-", "e3", "e6", "a3", "h6", "d3", "z9", ""};
    std::mt19937 random(20240601);
    int accepted = 0;
    for (int round = 0; round < 20000; round++) {
        std::string placement = bases[random() % 5];
        const int edits = 1 + random() % 4;
        for (int e = 0; e < edits; e++) {
            const size_t at = random() % (placement.size() + 1);
            char c = alphabet[random() % (sizeof alphabet - 1)];
            if (random() % 8 == 0) c = char(1 + random() % 255);  // any byte but the terminator
            if (c == ' ') c = 'x';
            switch (random() % 3) {
            case 0: placement.insert(at, 1, c); break;
            case 1:
                if (at < placement.size()) placement[at] = c;
                break;
            default:
                if (at < placement.size()) placement.erase(at, 1);
                break;
            }
        }
        const std::string text =
            placement + (random() % 2 ? " w " : " b ") + castlings[random() % 7] + " " + eps[random() % 8];
        // Read as standard chess and as Chess960: the two readings differ only in castling.
        for (const bool chess960 : {false, true}) {
            Position pos = markedRecord();
            const int error = readFen(pos, text.c_str(), chess960);
            if (error == 0) {
                accepted += !chess960;
                expectSound(pos, text);
            } else {
                expectMarksKept(pos, text);
            }
        }
        if (HasFailure()) break;
    }
    // The mutations must reach the accepting paths too; most edits of a placement spoil it (a
    // rank one square short or long), so a few hundred of the 20000 are accepted.
    EXPECT_GT(accepted, 250);
}

// Entirely random texts, some with a side-to-move letter where the field would be: each one is
// refused, leaving the record as it was, or read into a sound record.
TEST(FenRead, RandomBytesAreRefusedOrReadSoundly) {
    std::mt19937 random(77);
    ::testing::internal::CaptureStderr();  // the side-to-move diagnostics
    int accepted = 0;
    for (int round = 0; round < 2000; round++) {
        std::string text(1 + random() % 300, ' ');
        for (char& c : text) c = char(1 + random() % 255);
        if (round % 3 == 0) text[random() % text.size()] = ' ';
        if (round % 5 == 0) text = "4k3/8/8/8/8/8/8/4K3 " + text.substr(0, 1 + random() % 8);
        Position pos = markedRecord();
        if (readFen(pos, text.c_str()) == 0) {
            accepted++;
            expectSound(pos, text);
        } else {
            expectMarksKept(pos, text);
        }
        if (HasFailure()) break;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_GT(accepted, 0);
}

// A side-to-move field other than "w" or "b" (or none, also when a long text is cut before it) is
// refused like any other fault, with the diagnostic on standard error; the engine goes on.
TEST(FenRead, BadSideToMoveIsRefused) {
    const std::string longPlacement = "4k3/8/8/8/8/8/8/4K3" + std::string(240, '/');
    const struct Case {
        std::string text;
        std::string diagnostic;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 x - -", "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 x - -\"\n"},
        {"4k3/8/8/8/8/8/8/4K3", "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3\"\n"},
        {"4k3/8/8/8/8/8/8/4K3 W - -", "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 W - -\"\n"},
        {"4k3/8/8/8/8/8/8/4K3 ", "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 \"\n"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR - KQkq -",
         "Error in ctm for fen \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR - KQkq -\"\n"},
        {longPlacement + " w - -", "Error in ctm for fen \"" + longPlacement.substr(0, FenTextLimit) + "\"\n"},
    };
    for (const Case& c : cases) {
        Position pos = markedRecord();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(readFen(pos, c.text.c_str()), int(FenError::BadSideToMove)) << c.text;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.diagnostic);
        expectMarksKept(pos, c.text);
    }
}
