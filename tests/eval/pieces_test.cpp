#include "eval/pieces.h"

#include <gtest/gtest.h>

#include "eval/eval_support.h"
#include "eval/pawns.h"

namespace {

struct PieceResult {
    ScorePair score;
    int signature;
};

PieceResult pieceTerms(const Position& pos, int colour, const EvalTables& t) {
    clearPawnTable(testCaches().pawns);
    PawnEntry* entry = nullptr;
    evalPawns(pos, t, testCaches().pawns, entry);
    PieceResult r = {0, -1};
    r.score = evalPieces(pos, t, colour, *entry, r.signature);
    return r;
}

// A knight on a1 reaches b3 and c2. Squares guarded by an enemy pawn count only when an enemy
// piece stands there to be taken; own pieces count, own pawns do not.
TEST(PieceTerms, KnightMobilityCountsTheMobilitySquares) {
    struct Case {
        const char* what;
        const char* fen;
        int moves;
    };
    const Case cases[] = {
        {"both squares free", "4k3/8/8/8/8/8/8/N3K3 w - -", 2},
        {"b3 guarded by the a4 pawn", "4k3/8/8/8/p7/8/8/N3K3 w - -", 1},
        {"guarded b3 holds an enemy knight", "4k3/8/8/8/p7/1n6/8/N3K3 w - -", 2},
        {"own bishop on c2 still counts", "4k3/8/8/8/8/8/2B5/N3K3 w - -", 2},
        {"own pawn on c2 does not", "4k3/8/8/8/8/8/2P5/N3K3 w - -", 1},
        {"enemy pawn on c2 can be taken", "4k3/8/8/8/8/8/2p5/N3K3 w - -", 2},
    };
    const OnlyParams only({P_nmob});
    EXPECT_EQ(pairMg(only.knightMob[2]), -275);
    for (const Case& c : cases)
        EXPECT_EQ(pieceTerms(fenPosition(c.fen), White, only).score, only.knightMob[c.moves]) << c.what;
}

// Sliders see through nothing: the lines stop at the first piece of either colour, which is
// itself counted unless it is an own pawn. A queen adds its diagonal and straight counts.
TEST(PieceTerms, SliderMobilityFollowsTheLines) {
    struct Case {
        const char* what;
        const char* fen;
        int colour;
        const ScorePair* table;
        int moves;
    };
    const OnlyParams only({P_bmob, P_rmob, P_qmob});
    const Case cases[] = {
        {"bishop d4 on an empty board", "k7/8/8/8/3B4/8/8/7K w - -", White, only.bishopMob, 13},
        {"bishop d4 with own pawn e5 and enemy knight b2", "k7/8/8/4P3/3B4/8/1n6/7K w - -", White,
         only.bishopMob, 8},
        {"rook a1 boxed in by own pawn a2 and knight b1", "7k/8/8/8/8/8/P7/RN5K w - -", White, only.rookMob, 1},
        {"black rook h8, king g8 beside it", "6kr/8/8/8/8/8/8/K7 b - -", Black, only.rookMob, 8},
        {"queen d1 on the start rank", "4k3/8/8/8/8/8/8/3QK3 w - -", White, only.queenMob, 18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceTerms(fenPosition(c.fen), c.colour, only).score, c.table[c.moves]) << c.what;
}

TEST(PieceTerms, RookFiles) {
    struct Case {
        const char* what;
        const char* fen;
        int mg, eg;
    };
    const Case cases[] = {
        {"no pawns on the e-file: open", "7k/8/8/8/8/8/8/K3R3 w - -", 180, 180},
        {"black pawn e6 only: half open", "7k/8/4p3/8/8/8/8/K3R3 w - -", 50, 70},
        {"own pawn behind the rook: neither", "7k/8/8/8/4R3/8/4P3/K7 w - -", 0, 0},
        {"pawns of both colours: neither", "7k/4p3/8/8/8/8/4P3/K3R3 w - -", 0, 0},
    };
    const OnlyParams only({P_ropen, P_rhalf});
    for (const Case& c : cases) {
        const ScorePair s = pieceTerms(fenPosition(c.fen), White, only).score;
        EXPECT_EQ(pairMg(s), c.mg) << c.what;
        EXPECT_EQ(pairEg(s), c.eg) << c.what;
    }
}

TEST(PieceTerms, RookOnTheSeventhNeedsTheKingOnItsBackRank) {
    struct Case {
        const char* what;
        const char* fen;
        int colour;
        bool bonus;
    };
    const Case cases[] = {
        {"white rook a7, black king g8", "6k1/R7/8/8/8/8/8/K7 w - -", White, true},
        {"white rook a7, black king g7", "8/R5k1/8/8/8/8/8/K7 b - -", White, false},
        {"white rook a6, black king g8", "6k1/8/R7/8/8/8/8/K7 w - -", White, false},
        {"black rook h2, white king c1", "k7/8/8/8/8/8/7r/2K5 b - -", Black, true},
        {"black rook h2, white king c2", "k7/8/8/8/8/8/2K4r/8 w - -", Black, false},
    };
    const OnlyParams only({P_rook7th});
    for (const Case& c : cases)
        EXPECT_EQ(pieceTerms(fenPosition(c.fen), c.colour, only).score, c.bonus ? only.params[P_rook7th] : 0)
            << c.what;
}

// Attack weights on the squares around the enemy king g8: knight e5 (f7) 9, bishop h5 (f7) 4,
// rook f1 (f-file) 6, queen a7 (seventh rank) 5.
TEST(PieceTerms, KingAttackWeightsAddUp) {
    struct Case {
        const char* fen;
        int weight;
    };
    const Case cases[] = {
        {"6k1/8/8/4N2B/8/8/8/K7 w - -", 13},
        {"6k1/Q7/8/4N2B/8/8/8/K4R2 w - -", 24},
        {"6k1/8/8/8/8/8/8/K6Q w - -", 5},
        {"6k1/8/8/8/8/8/7P/K6Q w - -", 0},
    };
    const OnlyParams only({P_ksarea});
    EXPECT_EQ(pairMg(only.kingAttackTable[13]), 605);
    EXPECT_EQ(pairMg(only.kingAttackTable[24]), 2420);
    for (const Case& c : cases)
        EXPECT_EQ(pieceTerms(fenPosition(c.fen), White, only).score, only.kingAttackTable[c.weight]) << c.fen;
}

// Far more attackers than a game can hold: the weight runs past the table, which then gives
// its last entry.
TEST(PieceTerms, KingAttackWeightBeyondTheTableReadsTheLastEntry) {
    const OnlyParams only({P_ksarea});
    Position pos = fenPosition("8/8/8/4k3/8/8/8/K7 w - -");
    // Twelve knights, each a knight's move from a square next to the black king: weight 108.
    const int knights[] = {B3, C2, D2, E2, F2, G2, H3, B7, C8, G8, H7, H5};
    for (int sq : knights) {
        pos.pieces[White][Knight] |= bit(sq);
        pos.pieces[White][0] |= bit(sq);
    }
    pos.key = computeKey(pos);
    pos.pawnkey = computePawnKey(pos);
    const PieceResult r = pieceTerms(pos, White, only);
    EXPECT_EQ(r.score, only.kingAttackTable[95]);
    EXPECT_EQ(pairMg(r.score), 1521 * 5);
    EXPECT_EQ(r.signature, 12 * 24);
}

// The exchange on the stop square decides between the free and the stuck share of an advanced
// passer. It is judged for the side to move, so a passer of the side not to move always reads
// as free while its stop square is empty.
TEST(PieceTerms, AdvancedPasserIsFreeOrStuck) {
    struct Case {
        const char* what;
        const char* fen;
        int colour;
        int square;
        bool stuck;
    };
    const Case cases[] = {
        {"e7 empty and unguarded", "7k/8/4P3/8/8/8/8/4K3 w - -", White, E6, false},
        {"e7 guarded by the a7 rook only", "7k/r7/4P3/8/8/8/8/4K3 w - -", White, E6, true},
        {"e7 guarded by the rook, backed by the e1 rook", "7k/r7/4P3/8/8/8/8/4R1K1 w - -", White, E6, false},
        {"e7 holds a black knight", "7k/4n3/4P3/8/8/8/8/4K3 w - -", White, E6, true},
        {"e7 guarded, but black is to move", "7k/r7/4P3/8/8/8/8/4K3 b - -", White, E6, false},
        {"black e3: e2 guarded by the white king", "4k3/8/8/8/8/4p3/8/4K3 b - -", Black, E3, true},
        {"black e3: the black king defends e2", "8/8/8/8/8/4pk2/8/4K3 b - -", Black, E3, false},
        {"black e3 with white to move", "4k3/8/8/8/8/4p3/8/4K3 w - -", Black, E3, false},
    };
    const OnlyParams only({P_passed, P_ppinc});
    for (const Case& c : cases) {
        const ScorePair expected =
            c.stuck ? only.passerStuckTable[c.colour][c.square] : only.passerFreeTable[c.colour][c.square];
        EXPECT_EQ(pieceTerms(fenPosition(c.fen), c.colour, only).score, expected) << c.what;
    }
    EXPECT_EQ(only.passerFreeTable[White][E6], makePair(245, 393));
    EXPECT_EQ(only.passerStuckTable[White][E6], makePair(-61, -98));
}

TEST(PieceTerms, PawnCountAdjustments) {
    struct Case {
        const char* what;
        const char* fen;
        int mg, eg;
    };
    const Case cases[] = {
        {"knight with eight pawns: nwp x 3", "4k3/8/8/8/8/8/PPPPPPPP/1N2K3 w - -", 75, 75},
        {"knight with two pawns: nwp x -3", "4k3/8/8/8/8/8/PP6/1N2K3 w - -", -75, -75},
        {"rook with seven pawns: rwp x 2", "4k3/8/8/8/8/8/PPPPPPP1/4K2R w - -", -50, -50},
        {"dark bishop c1, dark pawns b2 d2, light a2 c2: even", "4k3/8/8/8/8/8/PPPP4/2B1K3 w - -", 0, 0},
        {"dark bishop c1, light pawns a2 c2 e2, dark b2: bwp x 2", "4k3/8/8/8/8/8/PPP1P3/2B1K3 w - -", 40, 40},
        {"light bishop f1, light pawns a2 c2 e2, dark b2: bwp x -2", "4k3/8/8/8/8/8/PPP1P3/4KB2 w - -", -40,
         -40},
    };
    const OnlyParams only({P_nwp, P_bwp, P_rwp});
    for (const Case& c : cases) {
        const ScorePair s = pieceTerms(fenPosition(c.fen), White, only).score;
        EXPECT_EQ(pairMg(s), c.mg) << c.what;
        EXPECT_EQ(pairEg(s), c.eg) << c.what;
    }
}

TEST(PieceTerms, RookAndQueenPairsAndTheSignature) {
    struct Case {
        const char* what;
        const char* fen;
        int mg, eg;
        int signature;
    };
    const Case cases[] = {
        {"two rooks", "4k3/8/8/8/8/8/8/R3K2R w - -", -125, -175, 80},
        {"queen and rook", "4k3/8/8/8/8/8/8/3QK2R w - -", -80, -120, 112},
        {"queen and two rooks", "4k3/8/8/8/8/8/8/R2QK2R w - -", -205, -295, 152},
        {"queen alone", "4k3/8/8/8/8/8/8/3QK3 w - -", 0, 0, 72},
        {"knight and bishop", "4k3/8/8/8/8/8/8/1NB1K3 w - -", 0, 0, 52},
        {"start position", StartFen, 0 - 125 - 80, 0 - 175 - 120, 256},
    };
    const OnlyParams only({P_rpair, P_qpair});
    for (const Case& c : cases) {
        const PieceResult r = pieceTerms(fenPosition(c.fen), White, only);
        EXPECT_EQ(pairMg(r.score), c.mg) << c.what;
        EXPECT_EQ(pairEg(r.score), c.eg) << c.what;
        EXPECT_EQ(r.signature, c.signature) << c.what;
    }
}

}  // namespace
