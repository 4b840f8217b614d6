#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "board/check.h"
#include "board/move.h"
#include "movegen/generate.h"
#include "movegen/makemove.h"
#include "movegen/picker.h"
#include "movegen/textmove.h"
#include "support/positions.h"

namespace {

// The word of a generated move named by its text (0 when none).
Move named(const Position& pos, const char* text) {
    if (!text) return 0;
    Move list[MaxMoves];
    const int n = genAllMoves(pos, list);
    for (int i = 0; i < n; i++) {
        char t[6];
        moveText(list[i], t);
        if (!std::strcmp(t, text)) return list[i];
    }
    ADD_FAILURE() << "no move " << text;
    return 0;
}

// Quiet moves in the order they are generated: every history counter 0.
const HistoryTable NoHistory{};

std::vector<Move> pickAll(const Position& pos, int mode, Move hash, Move k1, Move k2) {
    MovePicker picker;
    pickerInit(pos, picker, mode, hash, k1, k2, NoHistory);
    std::vector<Move> out;
    while (Move m = pickerNext(picker)) {
        out.push_back(m);
        if (out.size() > 600) break;
    }
    return out;
}

std::string text(const std::vector<Move>& moves) { return movesText(moves.data(), int(moves.size())); }

bool legal(const Position& pos, Move m) {
    Position child;
    return makeLegalMove(pos, child, m);
}

struct Sequence {
    const char* fen;
    int mode;
    const char* hash;
    const char* killer1;
    const char* killer2;
    const char* prefix;  // the picker's first moves
    const char* suffix;  // and its last ones
};

}  // namespace

TEST(Picker, StageOrderExamples) {
    const char* italian = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
    const char* exd4 = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 1";
    const Sequence cases[] = {
        {italian, PickAll, "e1g1", "d2d3", "b1c3", "e1g1 d2d3 b1c3 a2a3 b2b3 c2c3 g2g3 h2h3 b1a3 f3g1",
         "f3e5 c4f7"},
        {italian, PickCaptures, nullptr, nullptr, nullptr, "", ""},
        {italian, PickCapturesChecks, "d2d3", nullptr, nullptr, "d2d3 d1e2 c4b5", "d2d3 d1e2 c4b5"},
        {"4k3/8/8/8/1b6/8/P1P5/RNBQK1NR w - - 0 1", PickEvasions, "c2c3", "b1d2", "e1f2", "c2c3 b1d2 e1f2",
         "e1d2 b1c3 d1d2"},
        // A killer equal to the hash move comes twice in a row.
        {italian, PickAll, "d2d3", "d2d3", nullptr, "d2d3 d2d3 e1g1 a2a3", "f3e5 c4f7"},
        // A winning capture killer comes from the captures and again as a killer.
        {exd4, PickAll, nullptr, "e5d4", nullptr, "e5d4 c6d4 e5d4", ""},
    };
    for (const Sequence& c : cases) {
        const Position pos = fenPosition(c.fen);
        const std::string got =
            text(pickAll(pos, c.mode, named(pos, c.hash), named(pos, c.killer1), named(pos, c.killer2)));
        EXPECT_EQ(got.substr(0, std::strlen(c.prefix)), c.prefix) << c.fen << " mode " << c.mode << ": " << got;
        const size_t n = std::strlen(c.suffix);
        EXPECT_EQ(got.size() >= n ? got.substr(got.size() - n) : got, c.suffix)
            << c.fen << " mode " << c.mode << ": " << got;
    }
}

TEST(Picker, LosingKillerCaptureIsReturnedOnceByItsKillerStage) {
    // Qxe5 loses the queen to the knight: put aside by the capture stage, handed out by the
    // killer stage (before any quiet move), and not offered again among the losing moves.
    const Position pos = fenPosition("4k3/3n4/8/4p3/8/8/4Q3/4K3 w - - 0 1");
    const Move capture = named(pos, "e2e5");
    const std::vector<Move> moves = pickAll(pos, PickAll, 0, capture, 0);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0], capture) << text(moves);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), capture), 1) << text(moves);
}

TEST(Picker, EnPassantHashMoveWaitsForTheCaptures) {
    const Position pos = fenPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const Move ep = named(pos, "e5d6");
    ASSERT_EQ(moveKind(ep), EnPassant);
    const std::vector<Move> moves = pickAll(pos, PickAll, ep, 0, 0);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0], ep);  // from the capture stage, not the hash stage
    EXPECT_EQ(std::count(moves.begin(), moves.end(), ep), 1);
}

// Over whole perft trees (Chess960 ones among them, whose castling takes its own rook): mode 0
// yields every legal move except under-promotions, and repeats only the stored moves (hash,
// killers) that the stages are allowed to repeat.
TEST(Picker, FullModeReturnsEveryLegalMoveOnce) {
    std::mt19937 rng(7);
    for (const PerftCase& c : perftTrees()) {
        walkTree(rootOf(c), 2, [&](const Position& pos, int) {
            Move list[MaxMoves];
            const int n = genAllMoves(pos, list);
            std::multiset<Move> expected;
            std::vector<Move> legalMoves;
            for (int i = 0; i < n; i++) {
                if (!legal(pos, list[i])) continue;
                legalMoves.push_back(list[i]);
                if (!isPromotion(list[i]) || moveKind(list[i]) == PromoQueen) expected.insert(list[i]);
            }
            auto pick = [&]() -> Move {
                if (legalMoves.empty() || rng() % 4 == 0) return 0;
                return legalMoves[rng() % legalMoves.size()];
            };
            const Move hash = pick(), k1 = pick(), k2 = pick();
            const std::vector<Move> moves = pickAll(pos, PickAll, hash, k1, k2);
            // A stored move is handed out by its own stage even when no generator would produce
            // it (an under-promotion), and again by a later stage that does not consult the
            // tried list: at most once more per slot holding it.
            std::map<Move, int> count;
            for (Move m : moves)
                if (legal(pos, m)) count[m]++;
            std::set<Move> got, want(expected.begin(), expected.end());
            for (Move stored : {hash, k1, k2})
                if (stored && moveKind(stored) != EnPassant) want.insert(stored);
            for (const auto& [m, times] : count) {
                got.insert(m);
                const int slots = (m == hash) + (m == k1) + (m == k2);
                ASSERT_LE(times, 1 + slots) << c.name << " " << movesText(&m, 1) << " in " << text(moves);
            }
            ASSERT_EQ(got, want) << c.name << ": " << text(moves);
        });
    }
}

// In check, the evasion mode covers every legal move except under-promotions.
TEST(Picker, EvasionModeReturnsEveryLegalEvasion) {
    int checks = 0;
    for (const PerftCase& c : classicPerftCases()) {
        walkTree(fenPosition(c.fen), 3, [&](const Position& pos, int) {
            if (!pos.incheck) return;
            checks++;
            Move list[MaxMoves];
            const int n = genAllMoves(pos, list);
            std::set<Move> expected, got;
            for (int i = 0; i < n; i++)
                if (legal(pos, list[i]) && (!isPromotion(list[i]) || moveKind(list[i]) == PromoQueen))
                    expected.insert(list[i]);
            for (Move m : pickAll(pos, PickEvasions, 0, 0, 0))
                if (legal(pos, m)) got.insert(m);
            ASSERT_EQ(got, expected) << c.name;
        });
    }
    EXPECT_GT(checks, 100);
}
