#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "movegen/textmove.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/node.h"
#include "search/root.h"
#include "search/search.h"
#include "search/think.h"
#include "search/tt.h"
#include "search/worker.h"
#include "support/positions.h"
#include "support/tables.h"

namespace {

// A fresh worker and table, nothing stopped, no clock, nobody to hear: what a search starts from.
class SearchTest : public ::testing::Test {
public:
    void SetUp() override {
        table = allocate(1);
        clear(table);
        w = createWorker();
        ASSERT_NE(w, nullptr);
        prepareControl(control, depthLimits(1), &table, &builtInTables());
        startWorker(*w, control);
        Current = this;
    }
    // pos as the node at ply: its running sums on the worker's stack, as the move to it would
    // have left them.
    const Position& at(const Position& pos, int ply) {
        w->stack[ply].psq = psqSum(pos, builtInTables());
        return pos;
    }
    void TearDown() override {
        destroyWorker(w);
        release(table);
        Current = nullptr;
    }
    static SearchTest* Current;  // the running test, for the poll functions below
    TransTable table{};
    SearchControl control{};
    Worker* w = nullptr;
};
SearchTest* SearchTest::Current;

// Plays a list of words from a FEN into a chain of records, like the game history.
struct Line {
    Position records[32];
    int ply = 0;
    Line(const char* fen, std::initializer_list<const char*> moves, bool chess960 = false) {
        EXPECT_EQ(readFen(records[0], fen, chess960), 0) << fen;
        for (const char* m : moves) {
            EXPECT_TRUE(playTextMove(records[ply], records[ply + 1], m)) << m;
            ply++;
        }
    }
    const Position& last() const { return records[ply]; }
};

}  // namespace

TEST_F(SearchTest, RepetitionNeverMatchesTheGameRoot) {
    const Line once(StartFen, {"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(once.last().key, once.records[0].key);
    EXPECT_FALSE(isRepetition(once.last()));  // the FEN root ends the walk

    const Line twice(StartFen, {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"});
    EXPECT_TRUE(isRepetition(twice.last()));  // equals the record after e2e4, four links back
    EXPECT_FALSE(isRepetition(twice.records[4]));
}

// In Chess960 too a position repeats only with its castling rights: rooks that step out and back
// have lost theirs, and only a second tour of the knights repeats what the first one left.
TEST_F(SearchTest, Chess960RepetitionNeedsTheSameRights) {
    const Line line(
        "rk5r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/RK5R w AHah - 0 1",
        {"c3b5", "c6b4", "b5c3", "b4c6", "h1g1", "h8g8", "g1h1", "g8h8", "c3b5", "c6b4", "b5c3", "b4c6"}, true);
    ASSERT_EQ(line.ply, 12);
    EXPECT_EQ(line.records[4].key, line.records[0].key);
    EXPECT_NE(line.records[8].key, line.records[4].key);
    EXPECT_FALSE(isRepetition(line.records[8]));
    EXPECT_TRUE(isRepetition(line.records[12]));
}

TEST_F(SearchTest, MateAndStalemateScores) {
    const Position mated = fenPosition("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    Move pv[MaxPv];
    EXPECT_EQ(qsearch(*w, at(mated, 3), -Infinite, Infinite, 0, 3, pv), 3 - MateScore);
    EXPECT_EQ(qsearch(*w, at(mated, 5), -Infinite, Infinite, -6, 5, pv), 5 - MateScore);
    EXPECT_EQ(pvSearch(*w, at(mated, 2), -Infinite, Infinite, 6, 2, pv), 2 - MateScore);
    EXPECT_EQ(zwSearch(*w, at(mated, 4), 0, 6, 4, pv, 0), 4 - MateScore);

    const Position stalemate = fenPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(pvSearch(*w, at(stalemate, 2), -Infinite, Infinite, 6, 2, pv), 0);
    EXPECT_EQ(zwSearch(*w, at(stalemate, 2), 1, 6, 2, pv, 0), 0);
    // Quiescence does not see stalemate: it stands on the evaluation.
    EXPECT_EQ(qsearch(*w, at(stalemate, 2), -Infinite, Infinite, 0, 2, pv),
              evaluate(stalemate, builtInTables()) + 2);
}

TEST_F(SearchTest, QuietPositionStandsOnItsEvaluationAndStoresAnUpperBound) {
    const Position pos = fenPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    Move pv[MaxPv];
    const int eval = evaluate(pos, builtInTables());
    EXPECT_EQ(qsearch(*w, at(pos, 1), -Infinite, Infinite, 0, 1, pv), eval + 2);
    EXPECT_EQ(pv[0], 0u);
    // A zero window above the standing score: nothing lifts it, an upper bound without move.
    const int beta = eval + 500;
    EXPECT_EQ(qsearch(*w, at(pos, 1), beta - 1, beta, -2, 1, pv), eval + 4);
    TableEntry e;
    ASSERT_TRUE(probe(table, pos.key, e));
    EXPECT_EQ(e.bound, BoundUpper);
    EXPECT_EQ(e.depth, -2);
    EXPECT_EQ(e.move, 0);
    EXPECT_EQ(e.score, eval + 4);
}

TEST_F(SearchTest, StaticPruningReturnsBetaWithoutSearching) {
    // White is a rook up: far above a beta of 0 at depth 4, no threat.
    const Position pos = fenPosition("4k3/8/8/8/8/8/PPP5/1K5R w - - 0 1");
    Move pv[MaxPv];
    const uint64_t before = w->nodes;
    EXPECT_EQ(zwSearch(*w, at(pos, 1), 0, 4, 1, pv, 0), 0);
    EXPECT_EQ(w->nodes, before);
}

TEST_F(SearchTest, ThreatsSuspendStaticPruning) {
    // The white queen on d4 hangs to the c5 pawn; eval is well above beta but the threat of 17
    // units costs 340, so the node is searched.
    const Position hanging = fenPosition("4k3/8/8/2p5/3Q4/8/8/4K3 w - - 0 1");
    Move pv[MaxPv];
    const int eval = evaluate(hanging, builtInTables());
    const uint64_t before = w->nodes;
    zwSearch(*w, at(hanging, 1), eval - 100, 3, 1, pv, 0);
    EXPECT_GT(w->nodes, before);
}

TEST_F(SearchTest, HistoryCountersHalvePastTheirLimit) {
    QuietMoves quiets;
    addQuiet(quiets, Knight, makeMoveWord(G1, F3));
    addQuiet(quiets, Pawn, makeMoveWord(E2, E4));
    quiets.cutIndex = 0;
    HistoryTable& h = w->history;
    h.counts[White][Knight][G1][F3].good = 140;
    h.counts[White][Knight][G1][F3].bad = 8;
    updateHistory(h, White, quiets, 6);  // +3: 143 + 8 = 151 > 150
    EXPECT_EQ(h.counts[White][Knight][G1][F3].good, 71u);
    EXPECT_EQ(h.counts[White][Knight][G1][F3].bad, 4u);
    EXPECT_EQ(h.counts[White][Pawn][E2][E4].bad, 3u);
    EXPECT_EQ(h.counts[White][Pawn][E2][E4].good, 0u);
}

// The fail-high bookkeeping: a quiet cut-off becomes the first quiet killer (the old first one
// moving to second) and marks itself for the history when it was the last quiet move listed; a
// quiet evasion becomes an evasion killer; a capture is remembered nowhere.
TEST_F(SearchTest, FailHighUpdatesTheKillers) {
    const Position pos = fenPosition("4k3/8/8/3p4/8/8/8/R3K2R w - - 0 1");
    const Move first = makeMoveWord(A1, A2), second = makeMoveWord(H1, H2);
    QuietMoves quiets;
    addQuiet(quiets, Rook, first);
    recordFailHigh(*w, pos, first, false, 3, quiets);
    EXPECT_TRUE(quiets.cut);
    EXPECT_EQ(quiets.cutIndex, 0);
    QuietMoves later;
    addQuiet(later, Rook, first);
    recordFailHigh(*w, pos, second, false, 3, later);  // a repeated move is never listed
    EXPECT_EQ(later.cutIndex, -1);
    EXPECT_EQ(w->quietKillers.first[3], second);
    EXPECT_EQ(w->quietKillers.second[3], first);
    recordFailHigh(*w, pos, second, false, 3, later);  // already first: nothing moves
    EXPECT_EQ(w->quietKillers.second[3], first);

    // Not in check, a capture is nobody's killer; in check, a quiet evasion is an evasion killer
    // and a capturing one is not.
    const Position calm = fenPosition("4k3/8/8/8/8/8/3r4/4K3 w - - 0 1");
    QuietMoves none;
    recordFailHigh(*w, calm, makeMoveWord(E1, D2), true, 5, none);
    const Position checked = fenPosition("4k3/8/8/8/8/8/8/3rK3 w - - 0 1");
    recordFailHigh(*w, checked, makeMoveWord(E1, D1), true, 5, none);
    EXPECT_EQ(w->evasionKillers.first[5], 0u);
    recordFailHigh(*w, checked, makeMoveWord(E1, F2), true, 5, none);
    EXPECT_EQ(w->evasionKillers.first[5], makeMoveWord(E1, F2));
    EXPECT_EQ(w->quietKillers.first[5], 0u);
    EXPECT_FALSE(none.cut);
}

// A legal move counts as a node and carries its check flag; an illegal one counts nothing.
TEST_F(SearchTest, MakeStepCountsLegalMovesOnly) {
    const Position pos = fenPosition("4k3/8/8/8/8/8/3r4/4K2R w - - 0 1");
    Position child;
    const uint64_t before = w->nodes;
    w->stack[3].reduced = 1;
    w->stack[3].redcount[Black] = 4;
    EXPECT_FALSE(makeSearchMove(*w, at(pos, 2), child, makeMoveWord(E1, E2), 2));
    EXPECT_EQ(w->nodes, before);
    EXPECT_TRUE(makeSearchMove(*w, at(pos, 2), child, makeMoveWord(H1, H8), 2));
    EXPECT_EQ(w->nodes, before + 1);
    EXPECT_EQ(child.incheck, 1);
    // The child's ply state follows from the node's: unreduced, its line's reductions and sums.
    EXPECT_EQ(w->stack[3].reduced, 0);
    EXPECT_EQ(w->stack[3].redcount[Black], w->stack[2].redcount[Black]);
    EXPECT_EQ(w->stack[3].psq, psqSum(child, builtInTables()));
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
    struct Case {
        int score;
        const char* text;
    } cases[] = {
        {35, "cp 35"},     {-120, "cp -120"}, {31800, "cp 31800"}, {31999, "mate 1"},
        {31997, "mate 2"}, {31995, "mate 3"}, {-31998, "mate -1"}, {-31996, "mate -2"},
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

// A node at the deepest ply the tables hold answers with the evaluation and ends its line, so
// that its parent never copies a line nobody wrote.
TEST_F(SearchTest, TheDeepestPlyEndsTheLine) {
    const Position pos = fenPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Move pv[MaxPv];
    pv[0] = 0xDEAD;
    EXPECT_EQ(qsearch(*w, at(pos, MaxPly), -Infinite, Infinite, 0, MaxPly, pv), evaluate(pos, builtInTables()));
    EXPECT_EQ(pv[0], 0u);
    pv[0] = 0xDEAD;
    EXPECT_EQ(zwSearch(*w, at(pos, MaxPly), 0, 8, MaxPly, pv, 0), evaluate(pos, builtInTables()));
    EXPECT_EQ(pv[0], 0u);
    pv[0] = 0xDEAD;
    EXPECT_EQ(pvSearch(*w, at(pos, MaxPly), -Infinite, Infinite, 8, MaxPly, pv),
              evaluate(pos, builtInTables()));
    EXPECT_EQ(pv[0], 0u);
}

namespace {

// Runs think on pos under the limits, hearing input through poll, and returns what it printed.
std::string thinkWith(Worker& w, SearchControl& control, TransTable& table, Position& pos,
                      const SearchLimits& limits, void (*poll)(void*)) {
    prepareControl(control, limits, &table, &builtInTables(), {poll, nullptr});
    ::testing::internal::CaptureStdout();
    think(w, control, pos);
    return ::testing::internal::GetCapturedStdout();
}

std::string lastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

// A stop heard at the root's very first poll, before the root has listed its moves, still answers
// with a legal move (it once answered 0000).
TEST_F(SearchTest, AStopAtTheFirstPollStillAnswersALegalMove) {
    Position root = fenPosition(StartFen);
    w->pollCounter = PollIntervalNodes - 1;  // the root's poll is an input poll
    const std::string out = thinkWith(*w, control, table, root, depthLimits(10), [](void*) {
        Current->control.stopRequested.store(true);
        Current->control.stop.store(true);
    });
    const std::string best = lastLine(out);
    ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << out;
    Position child;
    EXPECT_TRUE(playTextMove(root, child, best.substr(9).c_str())) << best;
}

// A ponder search against the clock listens for "ponderhit" at every clock poll: once it comes,
// the clock (here already past its limit) stops the search at that very poll, not tens of
// thousands of nodes later at the next input poll.
TEST_F(SearchTest, APonderSearchHearsPonderhitAtTheNextClockPoll) {
    static int calls;
    calls = 0;
    Position root = fenPosition(StartFen);
    w->pollCounter = 0;
    SearchLimits limits = depthLimits(1);
    limits.kind = LimitKind::MoveTime;  // a movetime of 0: the hard limit is the start itself
    limits.depth = 0;
    limits.moveTime = 0;
    limits.ponder = true;
    const std::string out = thinkWith(*w, control, table, root, limits, [](void*) {
        if (++calls == 3) Current->control.ponder.store(false);  // "ponderhit" at the third clock poll
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(w->pollCounter, 3 * FineTimeIntervalNodes);
    EXPECT_EQ(lastLine(out).rfind("bestmove ", 0), 0u) << out;
}
