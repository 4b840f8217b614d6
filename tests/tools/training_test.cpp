// The tuner's positions: the packed record gives back what the FEN reader makes, with the square
// values of the parameters of the moment; data lines read as the tuner takes them; the quiet
// leaf is the end of the quiescence search's principal line; the hold-out split.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/invariants.h"
#include "board/zobrist.h"
#include "eval/eval_support.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/node.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/worker.h"
#include "tuning/training.h"

namespace {

// Every position of the mirror corpus with an en-passant square or castling rights, and a
// sample of the rest: the cases a packed record must keep.
std::vector<Position> packingCorpus() {
    std::vector<Position> out;
    int rest = 0;
    for (const Position& p : mirrorCorpus())
        if (p.ep || (~p.rights & CastleSquares) || rest++ % 7 == 0) out.push_back(p);
    return out;
}

}  // namespace

TEST(Training, PackedPositionsComeBackAsTheReaderMakesThem) {
    int withEp = 0, withRights = 0;
    for (const Position& p : packingCorpus()) {
        const PackedPosition packed = packPosition(p, Drawn);
        Position q;
        unpackPosition(packed, q);
        char fen[FenBufferSize];
        writeFen(p, fen);
        SCOPED_TRACE(fen);
        ASSERT_EQ(inconsistency(q), nullptr);
        EXPECT_EQ(std::memcmp(q.pieces, p.pieces, sizeof p.pieces), 0);
        EXPECT_EQ(sideToMove(q), sideToMove(p));
        EXPECT_EQ(q.incheck, p.incheck);
        EXPECT_EQ(q.ep, p.ep);
        EXPECT_EQ(q.rights & CastleSquares, p.rights & CastleSquares);
        EXPECT_EQ(q.key, p.key);
        EXPECT_EQ(q.pawnkey, p.pawnkey);
        EXPECT_EQ(q.phase, p.phase);
        EXPECT_EQ(packed.result, Drawn);
        const PackedPosition again = packPosition(q, Drawn);
        EXPECT_EQ(std::memcmp(&again, &packed, sizeof packed), 0);
        withEp += p.ep != 0;
        withRights += (~p.rights & CastleSquares) != 0;
    }
    EXPECT_GT(withEp, 10);
    EXPECT_GT(withRights, 100);
}

// A packed record holds the position alone, not its evaluation: unpacked, it evaluates under any
// set of parameters as the position itself does. The tuner scores its stored leaves under every
// set it tries.
TEST(Training, UnpackedPositionsEvaluateUnderAnyParameters) {
    const char* const fens[] = {"rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -",
                                "8/5pk1/6p1/3N3p/7P/6P1/5PK1/8 w - -"};
    const OnlyParams material({P_pval, P_nval, P_bval, P_rval, P_qval});
    for (const char* fen : fens) {
        const Position original = fenPosition(fen);
        Position q;
        unpackPosition(packPosition(original, WhiteWon), q);
        EXPECT_EQ(evaluate(q, material), evaluate(original, material)) << fen;
        EXPECT_EQ(evaluate(q, builtInTables()), evaluate(original, builtInTables())) << fen;
        EXPECT_NE(evaluate(q, material), evaluate(q, builtInTables())) << fen;
    }
}

// Lines with and without the judge's score after the result: a score that does not read refuses
// the line as BadScore (the position and result did read), anything else that does not read as Bad.
TEST(Training, DataLines) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const struct {
        std::string text;
        DataLine kind;
        int result, score;
    } cases[] = {
        {start + " 1-0", DataLine::Position, WhiteWon, NoScore},
        {start + " 0-1\n", DataLine::Position, BlackWon, NoScore},
        {start + " 1/2-1/2\r\n", DataLine::Position, Drawn, NoScore},
        {"  8/8/8/8/8/8/8/K1k5 b - - 1/2-1/2", DataLine::Position, Drawn, NoScore},  // four fields are enough
        {"# 1-0", DataLine::Comment, -1, -7},
        {"   #comment", DataLine::Comment, -1, -7},
        {"", DataLine::Blank, -1, -7},
        {" \t\r\n", DataLine::Blank, -1, -7},
        {start, DataLine::Bad, -1, -7},                        // no result
        {start + " 1/2", DataLine::Bad, -1, -7},               // no such result
        {start + " 1-0-", DataLine::Bad, -1, -7},              //
        {"1-0", DataLine::Bad, -1, -7},                        // no FEN: not the start position
        {"8/8/8/8/8/8/8/8 w - - 1-0", DataLine::Bad, -1, -7},  // no kings
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 1-0", DataLine::Bad, -1, -7},
        {"4k3/8/8/8/8/8/8/4K2R b K - 0-1", DataLine::Position, BlackWon, NoScore},
        {"4k2R/8/8/8/8/8/8/4K3 w - - 1-0", DataLine::Bad, -1, -7},  // the side not to move in check
        // The score column.
        {start + " 1-0 35", DataLine::Position, WhiteWon, 35},
        {start + " 0-1 -412\r\n", DataLine::Position, BlackWon, -412},
        {start + "\t1/2-1/2\t+0 ", DataLine::Position, Drawn, 0},
        {start + " 1-0 32767", DataLine::Position, WhiteWon, ScoreLimit},
        {start + " 1-0 -32767", DataLine::Position, WhiteWon, -ScoreLimit},
        {start + " 1-0 32768", DataLine::BadScore, -1, -7},  // beyond the limit
        {start + " 1-0 -32768", DataLine::BadScore, -1, -7},
        {start + " 1-0 99999999999999999999", DataLine::BadScore, -1, -7},
        {start + " 1-0 x", DataLine::BadScore, -1, -7},
        {start + " 1-0 12.5", DataLine::BadScore, -1, -7},
        {start + " 1-0 #3", DataLine::BadScore, -1, -7},
        {start + " 1-0 -", DataLine::BadScore, -1, -7},
        {start + " 35", DataLine::Bad, -1, -7},                   // a score without a result
        {start + " 1-0 35 7", DataLine::Bad, -1, -7},             // the score must come last
        {"1-0 35", DataLine::Bad, -1, -7},                        // no FEN
        {"8/8/8/8/8/8/8/8 w - - 1-0 35", DataLine::Bad, -1, -7},  // a bad FEN is Bad, score or not
        {"8/8/8/8/8/8/8/8 w - - 1-0 x", DataLine::Bad, -1, -7},
    };
    for (const auto& c : cases) {
        Position pos = fenPosition("8/8/8/8/8/8/8/K1k5 w - -");
        const Position before = pos;
        int result = -1, score = -7;
        EXPECT_EQ(readDataLine(c.text.c_str(), pos, result, score), c.kind) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(score, c.score) << c.text;
        if (c.kind != DataLine::Position) {
            EXPECT_EQ(pos.key, before.key) << c.text;
        }
    }
    Position pos;
    int result, score;
    ASSERT_EQ(readDataLine((start + " 1-0").c_str(), pos, result, score), DataLine::Position);
    EXPECT_EQ(pos.key, fenPosition(start.c_str()).key);
    ASSERT_EQ(readDataLine((start + " 1-0 -5").c_str(), pos, result, score), DataLine::Position);
    EXPECT_EQ(pos.key, fenPosition(start.c_str()).key);

    // The score travels with the packed position.
    const PackedPosition packed = packPosition(pos, WhiteWon, -5);
    EXPECT_EQ(packed.score, -5);
    EXPECT_EQ(packPosition(pos, WhiteWon).score, NoScore);
}

// The leaf ends the principal line: the quiescence value of the root is the leaf's evaluation
// plus the standing bonus of its level (2 at the first, 2 more each level deeper), signed for the
// side to move at the root. Mates have no leaf, and the caller's table changes nothing.
TEST(Training, TheQuietLeafEndsThePrincipalLine) {
    Worker* const worker = createWorker();
    ASSERT_NE(worker, nullptr);
    // The same quiescence search as the leaf's, by hand: no table, no clock, nobody to hear.
    TransTable none{};
    SearchControl control{};
    const auto quiescence = [&](Worker& w, const Position& root, int alpha, int beta, TransTable& table) {
        prepareControl(control, depthLimits(1), &table, &builtInTables());
        startWorker(w, control);
        setRoot(w, root);
        Move pv[MaxPv];
        return qsearch(w, root, alpha, beta, 0, 0, pv);
    };
    std::vector<Position> corpus;
    std::mt19937 rng(99u);
    appendRandomGames(corpus, rng, fenPosition(StartFen), 12, 80);
    int deeper = 0;
    for (const Position& root : corpus) {
        Position leaf;
        if (!quietLeaf(*worker, builtInTables(), root, leaf)) continue;
        ASSERT_EQ(positionFault(leaf), nullptr);
        const int plies = leaf.ctm - root.ctm;
        const int value = quiescence(*worker, root, -Infinite, Infinite, none);
        const int leafValue = evaluate(leaf, builtInTables()) + 2 + 2 * plies;
        EXPECT_EQ(value, plies % 2 ? -leafValue : leafValue);
        deeper += plies > 0;
    }
    EXPECT_GT(deeper, 100);

    // Back-rank mate in one, found by the checks of the first level.
    const Position mated = fenPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -");
    Position leaf;
    EXPECT_FALSE(quietLeaf(*worker, builtInTables(), mated, leaf));

    // A worker whose searches primed a table with the same positions finds the leaves of a fresh
    // worker: the leaf is searched without any table.
    Worker* const primed = createWorker();
    ASSERT_NE(primed, nullptr);
    TransTable table = allocate(1);
    clear(table);
    for (size_t i = 0; i < corpus.size(); i += 5) {
        quiescence(*primed, corpus[i], -1, 0, table);
        quiescence(*primed, corpus[i], 0, 1, table);
    }
    for (size_t i = 0; i < corpus.size(); i += 5) {
        Position afterTable, fresh;
        const bool found = quietLeaf(*primed, builtInTables(), corpus[i], afterTable);
        EXPECT_EQ(quietLeaf(*worker, builtInTables(), corpus[i], fresh), found);
        if (found) {
            EXPECT_EQ(afterTable.key, fresh.key);
        }
    }
    release(table);
    destroyWorker(primed);
    destroyWorker(worker);
}

TEST(Training, HeldOutShares) {
    std::mt19937_64 rng(5u);
    int quarter = 0, groups = 0;
    for (int i = 0; i < 20000; i++) {
        const uint64_t key = rng();
        EXPECT_FALSE(isHeldOut(key, 0));
        EXPECT_TRUE(isHeldOut(key, 1));
        EXPECT_EQ(isHeldOut(key, 0.25), isHeldOut(key, 0.25));
        quarter += isHeldOut(key, 0.25);
        groups += isHeldOut(uint64_t(i), 0.25);  // consecutive group numbers split as well
    }
    EXPECT_NEAR(quarter, 5000, 250);
    EXPECT_NEAR(groups, 5000, 250);
}
