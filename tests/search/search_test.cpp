#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "board/textmove.h"
#include "eval/evaluate.h"
#include "search/node.h"
#include "search/root.h"
#include "search/search.h"
#include "search/state.h"
#include "search/think.h"
#include "search/tt.h"
#include "support/test_positions.h"

namespace {

// A fresh search state: empty table, killers and history, nothing stopped.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TT.buckets) TT = allocate(1);
        clear(TT);
        std::memset(QuietKiller1, 0, sizeof QuietKiller1);
        std::memset(QuietKiller2, 0, sizeof QuietKiller2);
        std::memset(EvasionKiller1, 0, sizeof EvasionKiller1);
        std::memset(EvasionKiller2, 0, sizeof EvasionKiller2);
        std::memset(HistoryGood, 0, sizeof HistoryGood);
        std::memset(HistoryBad, 0, sizeof HistoryBad);
        StopFlag = PonderFlag = 0;
        TimeLimit = 1e300;
    }
};

// Plays a list of words from a FEN into a chain of records, like the game history.
struct Line {
    Position records[32];
    int ply = 0;
    Line(const char* fen, std::initializer_list<const char*> moves) {
        records[0] = fenPosition(fen);
        for (const char* m : moves) {
            EXPECT_TRUE(playTextMove(records[ply], records[ply + 1], m)) << m;
            computePsqPhase(records[++ply]);
        }
    }
    const Position& last() const { return records[ply]; }
};

constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

TEST_F(SearchTest, RepetitionNeverMatchesTheGameRoot) {
    const Line once(Start, {"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(once.last().key, once.records[0].key);
    EXPECT_FALSE(isRepetition(once.last()));  // the FEN root ends the walk

    const Line twice(Start, {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"});
    EXPECT_TRUE(isRepetition(twice.last()));  // equals the record after e2e4, four links back
    EXPECT_FALSE(isRepetition(twice.records[4]));
}

TEST_F(SearchTest, MateAndStalemateScores) {
    const Position mated = fenPosition("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    Move pv[MaxPv];
    EXPECT_EQ(qsearch(mated, -Infinite, Infinite, 0, 3, pv), 3 - MateScore);
    EXPECT_EQ(qsearch(mated, -Infinite, Infinite, -6, 5, pv), 5 - MateScore);
    EXPECT_EQ(pvSearch(mated, -Infinite, Infinite, 6, 2, pv), 2 - MateScore);
    EXPECT_EQ(zwSearch(mated, 0, 6, 4, pv, 0), 4 - MateScore);

    const Position stalemate = fenPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(pvSearch(stalemate, -Infinite, Infinite, 6, 2, pv), 0);
    EXPECT_EQ(zwSearch(stalemate, 1, 6, 2, pv, 0), 0);
    // Quiescence does not see stalemate: it stands on the evaluation.
    EXPECT_EQ(qsearch(stalemate, -Infinite, Infinite, 0, 2, pv), evaluate(stalemate) + 2);
}

TEST_F(SearchTest, QuietPositionStandsOnItsEvaluationAndStoresAnUpperBound) {
    const Position pos = fenPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    Move pv[MaxPv];
    const int eval = evaluate(pos);
    EXPECT_EQ(qsearch(pos, -Infinite, Infinite, 0, 1, pv), eval + 2);
    EXPECT_EQ(pv[0], 0u);
    // A zero window above the standing score: nothing lifts it, an upper bound without move.
    const int beta = eval + 500;
    EXPECT_EQ(qsearch(pos, beta - 1, beta, -2, 1, pv), eval + 4);
    const HashEntry* e = probe(TT, pos.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bound, 1);
    EXPECT_EQ(e->depth, -2);
    EXPECT_EQ(e->move, 0);
    EXPECT_EQ(e->score, eval + 4);
}

TEST_F(SearchTest, StaticPruningReturnsBetaWithoutSearching) {
    // White is a rook up: far above a beta of 0 at depth 4, no threat.
    const Position pos = fenPosition("4k3/8/8/8/8/8/PPP5/1K5R w - - 0 1");
    Move pv[MaxPv];
    const uint64_t before = NodeCount;
    EXPECT_EQ(zwSearch(pos, 0, 4, 1, pv, 0), 0);
    EXPECT_EQ(NodeCount, before);
}

TEST_F(SearchTest, ThreatsSuspendStaticPruning) {
    // The white queen on d4 hangs to the c5 pawn; eval is well above beta but the threat of 17
    // units costs 340, so the node is searched.
    const Position hanging = fenPosition("4k3/8/8/2p5/3Q4/8/8/4K3 w - - 0 1");
    Move pv[MaxPv];
    const int eval = evaluate(hanging);
    const uint64_t before = NodeCount;
    zwSearch(hanging, eval - 100, 3, 1, pv, 0);
    EXPECT_GT(NodeCount, before);
}

TEST_F(SearchTest, HistoryCountersHalvePastTheirLimit) {
    const QuietMove quiets[2] = {{Knight, G1, F3}, {Pawn, E2, E4}};
    HistoryGood[White][Knight][G1][F3] = 140;
    HistoryBad[White][Knight][G1][F3] = 8;
    updateHistory(White, quiets, 2, 0, 6);  // +3: 143 + 8 = 151 > 150
    EXPECT_EQ(HistoryGood[White][Knight][G1][F3], 71u);
    EXPECT_EQ(HistoryBad[White][Knight][G1][F3], 4u);
    EXPECT_EQ(HistoryBad[White][Pawn][E2][E4], 3u);
    EXPECT_EQ(HistoryGood[White][Pawn][E2][E4], 0u);
}

TEST_F(SearchTest, MateScoresAreStoredRelativeToTheirNode) {
    for (int ply = 0; ply < 40; ply += 7)
        for (int s : {MateScore - 3, 3 - MateScore, 31800, -31800, 150, 0})
            EXPECT_EQ(scoreFromTable(scoreToTable(s, ply), ply), s) << s << " at " << ply;
    EXPECT_EQ(scoreToTable(MateScore - 5, 3), MateScore - 2);  // mate in 2 plies from the node
    EXPECT_EQ(scoreToTable(5 - MateScore, 3), 2 - MateScore);
    EXPECT_EQ(scoreToTable(31799, 3), 31799);
}

TEST_F(SearchTest, ScoreText) {
    struct Case { int score; const char* text; } cases[] = {
        {35, "cp 35"}, {-120, "cp -120"}, {31800, "cp 31800"}, {31999, "mate 1"}, {31997, "mate 2"},
        {31995, "mate 3"}, {-31998, "mate -1"}, {-31996, "mate -2"},
    };
    for (const Case& c : cases) {
        char text[32];
        scoreText(c.score, text);
        EXPECT_STREQ(text, c.text) << c.score;
    }
}

TEST_F(SearchTest, PassedPushBoard) {
    // White: e-file blocked by the e6 pawn ahead and the d- and f-files it could capture on.
    const Position pos = fenPosition("4k3/8/4p3/8/8/8/P3P3/4K3 w - - 0 1");
    const Bitboard board = passedPushBoard(pos);
    EXPECT_TRUE(board & bit(A5));
    EXPECT_TRUE(board & bit(H8));
    EXPECT_FALSE(board & bit(E5));
    EXPECT_FALSE(board & bit(D5));
    EXPECT_FALSE(board & bit(F5));
    EXPECT_TRUE(board & bit(E7));  // beyond the black pawn
    EXPECT_FALSE(board & bit(A4));
}
