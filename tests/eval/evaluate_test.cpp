#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include "eval/eval_support.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "movegen/see.h"

namespace {

// The cached evaluation from empty caches, under the tables t.
int freshEvaluate(const Position& pos, const EvalTables& t = builtInTables()) {
    clearEvalCaches(testCaches(), t);
    return cachedEvaluate(pos, t, testCaches());
}

TEST(EvaluateArithmetic, RoundingIsSymmetricAroundZero) {
    const int tenths[][2] = {{15, 2},  {-15, -2}, {14, 1}, {-14, -1}, {5, 1},
                             {-5, -1}, {4, 0},    {-4, 0}, {0, 0},    {90, 9}};
    for (const auto& c : tenths) EXPECT_EQ(roundTenth(c[0]), c[1]) << c[0];
    const int twentyFourths[][2] = {{12, 1},   {-12, -1}, {11, 0}, {-11, 0}, {36, 2},
                                    {-36, -2}, {35, 1},   {24, 1}, {0, 0},   {-60, -3}};
    for (const auto& c : twentyFourths) EXPECT_EQ(roundDiv24(c[0]), c[1]) << c[0];
}

TEST(EvaluateArithmetic, BlendWeighsTheLanesByPhaseAndTruncatesTowardZero) {
    EXPECT_EQ(blendLanes(100, 200, 24, 1.0), 2400);
    EXPECT_EQ(blendLanes(100, 200, 0, 1.0), 4800);
    EXPECT_EQ(blendLanes(100, 200, 12, 1.0), 3600);
    EXPECT_EQ(blendLanes(1, 0, 1, 0.5), 0);
    EXPECT_EQ(blendLanes(-1, 0, 1, 0.5), 0);
    EXPECT_EQ(blendLanes(-3, 0, 1, 0.5), -1);
    EXPECT_EQ(blendLanes(7, 7, 10, 0.9), 151);
}

TEST(EvaluateArithmetic, OppositeBishopScale) {
    const Bitboard opposite = bit(C1) | bit(C8);  // dark and light
    const Bitboard same = bit(C1) | bit(D8);      // both dark
    struct Case {
        const char* what;
        int sigWhite, sigBlack;
        Bitboard bishops;
        int phase;
        double scale;
    };
    const Case cases[] = {
        {"a bishop each and nothing else", 28, 28, opposite, 2, 0.5},
        {"a bishop each on one colour", 28, 28, same, 2, 1.0},
        {"bishop and rook against bishop, phase 5", 68, 28, opposite, 5, 0.9},
        {"opposite bishops with rooks at phase 13", 68, 68, opposite, 13, 0.9},
        {"opposite bishops with rooks and queens at phase 18", 140, 140, opposite, 18, 1.0},
        {"two bishops against one", 56, 28, opposite, 3, 1.0},
        {"no bishop on one side", 40, 28, bit(C8), 3, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bishopScale(c.sigWhite, c.sigBlack, c.bishops, c.phase), c.scale) << c.what;
}

TEST(EvaluateArithmetic, DrawishEndingScale) {
    struct Case {
        const char* what;
        int v, sigWhite, sigBlack, pawnsWhite, pawnsBlack;
        int expected;
    };
    const Case cases[] = {
        {"bare kings", 1000, 0, 0, 0, 0, 100},
        {"pawn ending grows", 1000, 0, 0, 2, 1, 1300},
        {"pawn ending grows for black too", -1000, 0, 0, 0, 3, -1300},
        {"rook against bishop", 1000, 40, 28, 0, 0, 100},
        {"queen against knight: too big a difference", 1000, 72, 24, 0, 0, 400},
        {"rook and bishop each: too much material", 1000, 68, 68, 0, 0, 400},
        {"bishop and knight each: twelve pawns' worth", 1000, 52, 52, 0, 0, 100},
        {"side ahead with four pawns", 1000, 40, 40, 4, 0, 900},
        {"side ahead with five pawns", 1000, 40, 40, 5, 0, 1000},
        {"side ahead with no pawns", 1000, 40, 0, 0, 3, 400},
        {"black ahead with one pawn", -1000, 40, 40, 6, 1, -550},
        {"black ahead with six pawns, white with two", -1000, 40, 40, 2, 6, -1000},
        {"a zero counts as white's", 0, 40, 40, 2, 6, 0},
        {"truncation toward zero", -999, 40, 40, 6, 3, -799},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endingScale(c.v, c.sigWhite, c.sigBlack, c.pawnsWhite, c.pawnsBlack), c.expected) << c.what;
}

TEST(Evaluate, StartPositionAndBareKings) {
    EXPECT_EQ(freshEvaluate(fenPosition(StartFen)), 9);
    EXPECT_EQ(freshEvaluate(fenPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -")), 9);
    EXPECT_EQ(freshEvaluate(fenPosition("4k3/8/8/8/8/8/8/4K3 w - -")), 2);
    EXPECT_EQ(freshEvaluate(fenPosition("4k3/8/8/8/8/8/8/4K3 b - -")), 2);
}

// With every other parameter 0 the score is the side-to-move bonus alone, read at the phase
// limited to 24 (phase 108 with nine queens a side, built by hand).
TEST(Evaluate, SideToMoveBonusFollowsTheLimitedPhase) {
    const OnlyParams only({P_hmb});
    struct Case {
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", 2},
        {"r3k3/8/8/8/8/8/8/R3K3 b - -", 3},        // phase 4: (4 x 90 + 20 x 20) / 24 = 31.7
        {"rn1qkb2/8/8/8/8/8/8/RN1QKB2 w - -", 7},  // phase 18: 72.5 -> 73 tenths
        {StartFen, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(freshEvaluate(fenPosition(c.fen), only), c.expected) << c.fen;

    Position pos = fenPosition("4k3/8/8/8/8/8/8/4K3 w - -");
    for (int sq = A1; sq <= H1; sq++)
        if (sq != E1) pos.pieces[White][Queen] |= bit(sq);
    pos.pieces[White][Queen] |= bit(A2) | bit(B2);
    pos.pieces[Black][Queen] = __builtin_bswap64(pos.pieces[White][Queen]);
    pos.pieces[White][0] |= pos.pieces[White][Queen];
    pos.pieces[Black][0] |= pos.pieces[Black][Queen];
    pos.key = computeKey(pos);
    pos.pawnkey = computePawnKey(pos);
    pos.phase = phaseOf(pos);
    ASSERT_EQ(pos.phase, 108);
    EXPECT_EQ(freshEvaluate(pos, only), 9);
}

// Endings worked by hand with only the material values that matter alive (no side-to-move
// bonus): the blend, the opposite-bishop scale and the drawish-ending scale.
TEST(Evaluate, EndingScalesEndToEnd) {
    struct Case {
        const char* what;
        const char* fen;
        std::initializer_list<EvalParamIndex> keep;
        int expected;
    };
    const Case cases[] = {
        // T = (5000, 6200), phase 3: v = 145200, x 0.1 = 14520, / 24 = 605.
        {"rook against bishop, x 0.1", "4k3/8/8/8/8/8/8/R3K2b w - -", {P_rval}, 61},
        {"the same, black to move", "4k3/8/8/8/8/8/8/R3K2b b - -", {P_rval}, -61},
        // T = (9800, 11800), phase 6: v = 271200, x 0.4 = 108480, / 24 = 4520.
        {"queen against knight, x 0.4", "4k3/8/8/8/8/8/8/Q3K1n1 w - -", {P_qval}, 452},
        // T = (3200, 4200), phase 4: v = 96800, x 0.9 = 87120, / 24 = 3630.
        {"four pawns up, x 0.9", "r3k3/8/8/8/8/8/PPPP4/R3K3 w - -", {P_pval}, 363},
        // T = (4000, 5250), phase 4: v = 121000, / 24 = 5041.7.
        {"five pawns up, not scaled", "r3k3/8/8/8/8/8/PPPPP3/R3K3 w - -", {P_pval}, 504},
        // T = (800, 1050), phase 2: v = 24700 x 0.5 = 12350, x 0.7 = 8645, / 24 = 360.2.
        {"opposite bishops, halved then x 0.7", "2b1k3/7p/8/8/8/8/PP6/2B1K3 w - -", {P_pval}, 36},
        {"bishops on one colour, x 0.7 only", "3bk3/7p/8/8/8/8/PP6/2B1K3 w - -", {P_pval}, 72},
        // T = (800, 1050), phase 0: v = 25200, x 1.3 = 32760, / 24 = 1365.
        {"pawn ending, x 1.3", "4k3/8/8/8/8/8/PP5p/4K3 w - -", {P_pval}, 137},
    };
    for (const Case& c : cases) {
        const OnlyParams only(c.keep);
        EXPECT_EQ(freshEvaluate(fenPosition(c.fen), only), c.expected) << c.what;
    }
}

// The cache answers by the full key; the other side to move is another key with its own entry,
// and its score is not the negation (the side-to-move bonus is added in both).
TEST(EvalCache, AnswersByKeyAndKeepsBothSidesToMove) {
    const Position pos = fenPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    const int fresh = freshEvaluate(pos);
    EvalCaches& caches = testCaches();
    EvalCacheEntry& slot = caches.scores.entries[pos.key & EvalCacheMask];
    EXPECT_EQ(slot.key, pos.key);
    EXPECT_EQ(slot.score, fresh);
    const EvalTables& t = builtInTables();
    slot.score = 12345;
    EXPECT_EQ(cachedEvaluate(pos, t, caches), 12345);
    EXPECT_EQ(evaluate(pos, t), fresh);  // the uncached evaluation reads no cache
    clearEvalCache(caches.scores);
    EXPECT_EQ(cachedEvaluate(pos, t, caches), fresh);

    const OnlyParams only({P_pval, P_hmb});
    // T = (800, 1050) at phase 24: r = 800; white to move 800 + 90, black to move 90 - 800.
    const Position w = fenPosition("rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const Position b = fenPosition("rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    ASSERT_NE(w.key, b.key);
    EXPECT_EQ(freshEvaluate(w, only), 89);
    EXPECT_EQ(cachedEvaluate(b, only, caches), -71);
    EXPECT_EQ(cachedEvaluate(w, only, caches), 89);
}

TEST(EvalCache, KingAndPawnAgainstKingComesFromTheBitbaseUncached) {
    struct Case {
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - -", 404}, {"4k3/8/4K3/4P3/8/8/8/8 b - -", -404},
        {"8/4k3/8/4K3/4P3/8/8/8 w - -", 3},   {"8/4k3/8/4K3/4P3/8/8/8 b - -", -388},
        {"8/8/8/4p3/4k3/8/4K3/8 b - -", 3},   {"8/8/8/4p3/4k3/8/4K3/8 w - -", -388},
    };
    for (const Case& c : cases) {
        const Position pos = fenPosition(c.fen);
        const int sign = (pos.ctm & 1) ? -1 : 1;
        EXPECT_EQ(sign * evalKPK(pos), c.expected) << c.fen;
        EXPECT_EQ(freshEvaluate(pos), c.expected) << c.fen;
        EXPECT_NE(testCaches().scores.entries[pos.key & EvalCacheMask].key, pos.key) << c.fen;
        EXPECT_EQ(cachedEvaluate(pos, builtInTables(), testCaches()), c.expected) << c.fen;
        EXPECT_EQ(evaluate(pos, builtInTables()), c.expected) << c.fen;
    }
    // A knight more is no longer king and pawn against king.
    const Position knight = fenPosition("4k3/8/4K3/4P3/8/8/8/6N1 w - -");
    freshEvaluate(knight);
    EXPECT_EQ(testCaches().scores.entries[knight.key & EvalCacheMask].key, knight.key);
}

// A personality that doubles the pawn value: one pawn up in the middlegame (phase 24, nothing
// scaled) is worth 80 centipawns more, and nothing computed with the old values survives in the
// caches once they are refreshed (as every search does before it evaluates).
TEST(EvaluateParams, DoubledPawnValueReachesTheScoreAndEmptiesTheCaches) {
    EvalCaches& caches = testCaches();
    const Position w = fenPosition("rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const Position b = fenPosition("rnbqkbnr/ppppppp1/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    EvalTables t = builtInTables();
    const int w0 = freshEvaluate(w, t), b0 = cachedEvaluate(b, t, caches);

    t.params[P_pval] = makePair(1600, 2100);
    buildEvalTables(t);
    refreshEvalCaches(caches, t);
    int filled = 0;
    for (const PawnEntry& e : caches.pawns.entries) filled += e.key != 0;
    for (const EvalCacheEntry& e : caches.scores.entries) filled += e.key != 0;
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(cachedEvaluate(w, t, caches), w0 + 80);
    EXPECT_EQ(cachedEvaluate(b, t, caches), b0 - 80);
    EXPECT_EQ(evaluate(w, t), w0 + 80);

    // The built-in tables again: the caches hold the doubled values and are emptied for them.
    EXPECT_EQ(cachedEvaluate(w, builtInTables(), caches), w0);
    EXPECT_EQ(cachedEvaluate(b, builtInTables(), caches), b0);
}

// The advanced passers of colour c whose step forward is refused (stop square occupied or the
// exchange on it negative), as a set of squares.
Bitboard stuckPassers(const Position& pos, int c) {
    PawnEntry* entry = nullptr;
    evalPawns(pos, builtInTables(), testCaches().pawns, entry);
    const uint8_t* list = c == White ? entry->whitePassers : entry->blackPassers;
    Bitboard stuck = 0;
    for (int i = 0; i < 8 && list[i]; i++) {
        const int stop = c == White ? list[i] + 8 : list[i] - 8;
        if ((occupancy(pos) & bit(stop)) || see(pos, Move(list[i] * 64 + stop), 0) < 0) stuck |= bit(list[i]);
    }
    return stuck;
}

// Colour mirror: the position turned upside down with the colours and the side to move swapped
// scores the same. The one rule that may break the symmetry is the exchange evaluator's fixed
// choice of the lowest-numbered capturer of a kind (mirroring reverses square order), which can
// flip a passer between free and stuck; such positions are counted and must stay rare, and
// every other difference fails.
TEST(Evaluate, ColourMirrorScoresTheSame) {
    std::vector<Position> corpus = mirrorCorpus();
    const std::vector<Position> endings = randomEndings(20000);
    corpus.insert(corpus.end(), endings.begin(), endings.end());
    int excused = 0, failures = 0;
    for (const Position& pos : corpus) {
        const Position m = mirrored(pos);
        const int a = evaluate(pos, builtInTables()), b = evaluate(m, builtInTables());
        if (a == b) continue;
        const bool exchangeDiffers = __builtin_bswap64(stuckPassers(pos, White)) != stuckPassers(m, Black)
                                  || __builtin_bswap64(stuckPassers(pos, Black)) != stuckPassers(m, White);
        if (exchangeDiffers) {
            excused++;
            continue;
        }
        if (++failures <= 5) {
            char fen[FenBufferSize];
            writeFen(pos, fen);
            ADD_FAILURE() << fen << ": " << a << " but the mirror gives " << b;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_LT(excused * 200, int(corpus.size())) << excused << " of " << corpus.size();
    RecordProperty("positions", int(corpus.size()));
    RecordProperty("excused", excused);
}

}  // namespace
