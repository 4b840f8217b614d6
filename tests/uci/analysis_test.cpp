// What analysts and casual players reach for beyond the plain search, through the real engine:
// several lines (MultiPV), searchmoves, node and mate limits, Clear Hash, Move Overhead and the
// weaker player (UCI_LimitStrength, UCI_Elo). With every option at its default the search is the
// plain one, node for node.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/textmove.h"
#include "search/strength.h"
#include "search/timeman.h"
#include "support/engine_process.h"
#include "support/positions.h"
#include "uci/go.h"

namespace {

const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8";

// One completed-iteration info line, taken apart.
struct InfoLine {
    int depth = 0, multipv = 0;
    uint64_t nodes = 0;
    std::string score;  // "cp 20" or "mate 2"
    std::vector<std::string> pv;
};

bool parseInfo(const std::string& line, InfoLine& info) {
    if (line.rfind("info depth ", 0) != 0 || line.find(" pv ") == std::string::npos) return false;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word == "depth") in >> info.depth;
        else if (word == "multipv") in >> info.multipv;
        else if (word == "nodes") in >> info.nodes;
        else if (word == "score") {
            std::string kind, value;
            in >> kind >> value;
            info.score = kind + " " + value;
        } else if (word == "pv") {
            while (in >> word) info.pv.push_back(word);
        }
    }
    return true;
}

int centipawns(const std::string& score) {
    const int value = std::atoi(score.c_str() + score.find(' ') + 1);
    if (score.rfind("mate", 0) == 0) return value > 0 ? 100000 - value : -100000 - value;
    return value;
}

// Sends the lines (the last a "go"), and gathers the full info lines up to bestmove.
struct SearchOutput {
    std::vector<InfoLine> infos;
    std::string bestmove;
    double seconds = 0;
};

SearchOutput runSearch(EngineProcess& engine, const std::vector<std::string>& lines, int timeoutMs = 30000) {
    SearchOutput result;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& line : lines) EXPECT_TRUE(engine.sendLine(line));
    for (std::string line; engine.readLine(line, timeoutMs);) {
        InfoLine info;
        if (parseInfo(line, info)) result.infos.push_back(info);
        if (line.rfind("bestmove", 0) == 0) {
            result.bestmove = line.substr(9, line.find(' ', 9) - 9);
            break;
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// The depths and node counts of the completed iterations, the fingerprint of a search.
std::string fingerprint(const SearchOutput& search) {
    std::string text;
    for (const InfoLine& info : search.infos)
        text += std::to_string(info.depth) + ":" + std::to_string(info.nodes) + ":" + info.score + " ";
    return text + search.bestmove;
}

std::string position(const char* fen) { return std::string("position fen ") + fen; }

}  // namespace

// Options set to their defaults (and a weaker player's rating while it is off) leave the search
// as it is; Clear Hash gives the next search exactly the tables of a fresh engine.
TEST(Analysis, DefaultsAndClearHashLeaveTheSearchAsItWas) {
    EngineProcess fresh;
    const std::string plain = fingerprint(runSearch(fresh, {position(Middlegame), "go depth 7"}));
    ASSERT_FALSE(plain.empty());

    EngineProcess engine;
    const std::string withDefaults = fingerprint(
        runSearch(engine, {"setoption name MultiPV value 1", "setoption name UCI_LimitStrength value false",
                           "setoption name UCI_Elo value 1500", "setoption name Move Overhead value 0",
                           position(Middlegame), "go depth 7"}));
    EXPECT_EQ(withDefaults, plain);

    // Another search fills the tables; after Clear Hash the first one comes out again, whereas
    // without it the same search is a different one.
    runSearch(engine, {"setoption name MultiPV value 3", "position startpos", "go depth 6"});
    const std::string warm =
        fingerprint(runSearch(engine, {"setoption name MultiPV value 1", position(Middlegame), "go depth 7"}));
    EXPECT_NE(warm, plain);
    std::string reply;
    ASSERT_TRUE(engine.sendLine("setoption name Clear Hash"));
    ASSERT_TRUE(engine.readLine(reply));
    EXPECT_EQ(reply, "info string hash table, pawn table, evaluation cache and history cleared");
    EXPECT_EQ(fingerprint(runSearch(engine, {position(Middlegame), "go depth 7"})), plain);
}

// Without a table the move history is still what one search leaves the next, as with a table:
// the same search twice is two different searches, and Clear Hash gives the first one back. (The
// history was once emptied before every search when there was no table to empty with it.)
TEST(Analysis, WithoutATableTheHistoryLastsFromSearchToSearch) {
    EngineProcess engine;
    const std::vector<std::string> search = {"setoption name Hash value 0", position(Middlegame), "go depth 7"};
    const std::string first = fingerprint(runSearch(engine, search));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(fingerprint(runSearch(engine, search)), first);
    ASSERT_TRUE(engine.sendLine("setoption name Clear Hash"));
    EXPECT_EQ(fingerprint(runSearch(engine, search)), first);
}

// MultiPV N: every completed depth reports N lines numbered 1 to N, with different first moves,
// best first; bestmove is line 1's move. Fewer legal moves than N: as many lines as moves.
TEST(Analysis, MultiPvReportsTheBestLinesAtEveryDepth) {
    struct Case {
        const char* fen;
        int lines, expected;
    } cases[] = {
        {Middlegame, 3, 3},
        {StartFen, 5, 5},
        {"4k3/8/8/8/8/8/1r6/K7 w - - 0 1", 4, 1},   // one legal move: Kxb2
        {"7k/8/8/8/8/8/6R1/K5R1 w - - 0 1", 2, 2},  // mates on the board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess engine;
        const SearchOutput search = runSearch(
            engine, {"setoption name MultiPV value " + std::to_string(c.lines), position(c.fen), "go depth 6"});
        ASSERT_FALSE(search.infos.empty());
        for (size_t i = 0; i < search.infos.size(); i += c.expected) {
            ASSERT_LE(i + c.expected, search.infos.size());
            std::set<std::string> firsts;
            for (int k = 0; k < c.expected; k++) {
                const InfoLine& info = search.infos[i + k];
                EXPECT_EQ(info.depth, search.infos[i].depth);
                EXPECT_EQ(info.multipv, k + 1);
                ASSERT_FALSE(info.pv.empty());
                firsts.insert(info.pv[0]);
                if (k > 0) {
                    EXPECT_LE(centipawns(info.score), centipawns(search.infos[i + k - 1].score));
                }
            }
            EXPECT_EQ(int(firsts.size()), c.expected) << "depth " << search.infos[i].depth;
        }
        EXPECT_EQ(search.bestmove, search.infos[search.infos.size() - c.expected].pv[0]);
    }
}

// A mate found ends the plain search, but not an analyst's: with several lines every line is
// searched to the depth asked (they once all stopped at depth 1, the second and third lines left
// as depth-1 guesses), and "go infinite" goes on deepening until "stop".
TEST(Analysis, AMateEndsOnlyThePlainSearch) {
    const char* const mateInOne = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    EngineProcess plain;
    const SearchOutput one = runSearch(plain, {position(mateInOne), "go depth 8"});
    ASSERT_FALSE(one.infos.empty());
    EXPECT_EQ(one.infos.back().depth, 1);
    EXPECT_EQ(one.infos.back().score, "mate 1");

    EngineProcess lines;
    const SearchOutput three =
        runSearch(lines, {"setoption name MultiPV value 3", position(mateInOne), "go depth 8"});
    ASSERT_GE(three.infos.size(), 3u);
    for (size_t k = three.infos.size() - 3; k < three.infos.size(); k++) EXPECT_EQ(three.infos[k].depth, 8);
    EXPECT_EQ(three.infos[three.infos.size() - 3].score, "mate 1");
    EXPECT_EQ(three.bestmove, "d1d8");

    EngineProcess analyst;
    ASSERT_TRUE(analyst.sendLine(position(mateInOne)));
    ASSERT_TRUE(analyst.sendLine("go infinite"));
    ASSERT_TRUE(analyst.waitForLine("info depth 5 "));
    const SearchOutput stopped = runSearch(analyst, {"stop"});
    EXPECT_EQ(stopped.bestmove, "d1d8");
}

// searchmoves: the root considers the legal moves listed; words that are no legal move are passed
// over, and when none is left the search is the plain one.
TEST(Analysis, SearchMovesRestrictTheRoot) {
    EngineProcess engine;
    const SearchOutput some =
        runSearch(engine, {"position startpos", "go depth 6 searchmoves a2a3 H2H3 e2e5 zz"});
    ASSERT_FALSE(some.infos.empty());
    for (const InfoLine& info : some.infos) EXPECT_TRUE(info.pv[0] == "a2a3" || info.pv[0] == "h2h3");
    EXPECT_TRUE(some.bestmove == "a2a3" || some.bestmove == "h2h3") << some.bestmove;

    // Keywords after the list still count.
    const SearchOutput oneThenDepth = runSearch(engine, {"go searchmoves b1c3 depth 3"});
    EXPECT_EQ(oneThenDepth.bestmove, "b1c3");
    EXPECT_EQ(oneThenDepth.infos.back().depth, 3);

    EngineProcess plainEngine, noneLegal;
    const std::string plain = fingerprint(runSearch(plainEngine, {"position startpos", "go depth 6"}));
    EXPECT_EQ(fingerprint(runSearch(noneLegal, {"position startpos", "go depth 6 searchmoves e2e5 a1a1"})),
              plain);
}

// go nodes N stops at N nodes: no completed iteration reports more, and the depth after the last
// one reported, searched without the limit, needs more.
TEST(Analysis, NodeLimitStopsTheSearch) {
    for (const uint64_t limit : {1ULL, 5000ULL, 60000ULL}) {
        SCOPED_TRACE(limit);
        EngineProcess engine;
        const SearchOutput limited =
            runSearch(engine, {position(Middlegame), "go nodes " + std::to_string(limit) + " wtime 600000"});
        Position pos = fenPosition(Middlegame), child;
        ASSERT_TRUE(playTextMove(pos, child, limited.bestmove.c_str())) << limited.bestmove;
        const int reached = limited.infos.empty() ? 0 : limited.infos.back().depth;
        for (const InfoLine& info : limited.infos) EXPECT_LE(info.nodes, limit);

        EngineProcess deeper;
        const SearchOutput unlimited =
            runSearch(deeper, {position(Middlegame), "go depth " + std::to_string(reached + 1)});
        EXPECT_GT(unlimited.infos.back().nodes, limit);
    }
}

// go mate N: a mate in N or fewer ends the search at once; without one it runs until stop.
TEST(Analysis, MateLimit) {
    EngineProcess engine;
    // Mate in two: Ra7, then Rb8.
    const SearchOutput found = runSearch(engine, {position("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1"), "go mate 2"});
    ASSERT_FALSE(found.infos.empty());
    EXPECT_EQ(found.infos.back().score, "mate 2");

    const SearchOutput none = runSearch(engine, {position(Middlegame), "go mate 1"}, 400);
    EXPECT_TRUE(none.bestmove.empty()) << "answered without a stop";
    ASSERT_TRUE(engine.sendLine("stop"));
    std::string line;
    ASSERT_TRUE(engine.waitForLine("bestmove", &line));
}

// Move Overhead comes off the clock (and off a movetime) before the allocation; at 0 it is the
// allocation as it was.
TEST(Analysis, MoveOverheadShortensTheAllocation) {
    struct Case {
        int wtime, winc, movetime;
        double overhead;
    } cases[] = {
        {60000, 0, 0, 0.5}, {60000, 1000, 0, 1.0}, {3000, 30, 0, 0.2}, {0, 0, 2500, 0.3}, {200, 10, 0, 0.15},
    };
    for (const Case& c : cases) {
        GoParameters go = {};
        go.wtime = c.wtime * 0.001;
        go.winc = c.winc * 0.001;
        go.movetime = c.movetime;
        const TimeAllocation plain = allocateTime(searchLimits(go, White), White);
        go.overhead = c.overhead;
        const TimeAllocation kept = allocateTime(searchLimits(go, White), White);
        EXPECT_LT(kept.target, plain.target) << c.wtime << " " << c.movetime;
        EXPECT_LT(kept.hardLimit, plain.hardLimit) << c.wtime << " " << c.movetime;
        // What is kept back is never spent: the hard limit stays inside the clock less overhead.
        const double left =
            c.wtime ? std::max(c.wtime * 0.001 - c.overhead, 0.001) : c.movetime * 0.001 - c.overhead;
        EXPECT_LE(kept.hardLimit, left);
    }

    EngineProcess engine;
    std::string reply;
    const char* const settings[][2] = {
        {"setoption name Move Overhead value 250", "info string Move Overhead set to 250"},
        {"setoption name Move Overhead value 99999", "info string Move Overhead set to 5000"},
        {"setoption name Move Overhead value soon",
         "info string Move Overhead value \"soon\" is not a number; it stays 5000"},
        {"setoption name MultiPV value 0", "info string MultiPV set to 1"},
        {"setoption name multipv value 500", "info string MultiPV set to 64"},
        {"setoption name UCI_Elo value 100", "info string UCI_Elo set to 1300"},
    };
    for (const auto& s : settings) {
        ASSERT_TRUE(engine.sendLine(s[0]));
        ASSERT_TRUE(engine.readLine(reply));
        EXPECT_EQ(reply, s[1]);
    }
    // With 5 seconds of the 6 on the clock kept back, the move comes within the one left.
    const SearchOutput search = runSearch(engine, {"position startpos", "go wtime 6000 btime 6000"});
    EXPECT_LT(search.seconds, 1.0);
}

// The weaker player: budgets grow with the rating and its errors shrink, full strength at the
// top; the pick stays within the margin and favours the better lines.
TEST(Analysis, WeakerPlayerPlan) {
    StrengthPlan last = strengthPlan(WeakestElo);
    EXPECT_GT(last.play.Lines, 1);
    for (int elo = WeakestElo + 50; elo < FullStrengthElo; elo += 50) {
        const StrengthPlan plan = strengthPlan(elo);
        EXPECT_GT(plan.nodes, last.nodes) << elo;
        EXPECT_LE(plan.play.Margin, last.play.Margin) << elo;
        EXPECT_GT(plan.play.HoldShare, 0) << elo;
        last = plan;
    }
    EXPECT_EQ(strengthPlan(FullStrengthElo).nodes, 0u);
    EXPECT_EQ(strengthPlan(FullStrengthElo).play.Lines, 0);
    EXPECT_EQ(strengthPlan(100).nodes, strengthPlan(WeakestElo).nodes);

    const int scores[] = {50, 40, 10, -300};
    const WeakerPlay play = strengthPlan(WeakestElo).play;
    int picks[4] = {};
    uint64_t dice = 12345;
    for (int i = 0; i < 4000; i++) picks[pickWeakerLine(scores, 4, play, dice)]++;
    EXPECT_EQ(picks[3], 0);  // 350 worse: beyond the margin
    EXPECT_GT(picks[0], picks[1]);
    EXPECT_GT(picks[1], picks[2]);
    EXPECT_GT(picks[2], 0);
    EXPECT_EQ(pickWeakerLine(scores, 1, play, dice), 0);
}

// Played through the engine the weaker player answers legal moves, and not at once: it takes a
// share of its target time, like a person.
TEST(Analysis, WeakerPlayerPlaysLegalMovesInItsOwnTime) {
    EngineProcess engine;
    runSearch(engine, {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1300"},
              200);
    std::vector<std::string> moves;
    for (int ply = 0; ply < 8; ply++) {
        std::string line = "position startpos";
        if (!moves.empty()) line += " moves";
        for (const std::string& m : moves) line += " " + m;
        // 10 s and 0.1 s a move: a target of about 0.42 s, half of it at least.
        const SearchOutput search = runSearch(engine, {line, "go wtime 10000 btime 10000 winc 100 binc 100"});
        ASSERT_FALSE(search.bestmove.empty());
        EXPECT_GE(search.seconds, 0.2);
        moves.push_back(search.bestmove);
    }
    Position pos = fenPosition(StartFen), child;
    for (const std::string& m : moves) {
        ASSERT_TRUE(playTextMove(pos, child, m.c_str())) << m;
        pos = child;
    }
}

// Every way of searching under every personality: the built-in ones by name and a file with every
// selective rule switched on (each key past its own range, so held to it too). Several lines come
// best first, one line per move; searchmoves keeps to its moves; go mate finds the mate in its
// distance; the weaker player answers; two threads answer a legal move from the lines reported.
TEST(Analysis, EveryWayOfSearchingUnderEveryPersonality) {
    char pattern[] = "/tmp/ostrel_every_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string selective = std::string(pattern) + "/selective.txt";
    FILE* f = std::fopen(selective.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "lmpMaxDepth 8\nlmrLogLog 1\nlmrHistoryDivisor 8000\nhistoryPruneMaxDepth 6\nseeQuietMaxDepth 8\n"
        "rfpMaxDepth 12\nrazorMaxDepth 4\nprobcutMinDepth 10\niirMinDepth 8\naspirationWindow 25\n"
        "contHistory 1\nreductionBalance 0\nrfpMargin 99999\n",
        f);
    // The evaluation of the shipped defaults, so that only the search differs from builtin's.
    FILE* defaults = std::fopen((std::string(OSTREL_SOURCE_DIR) + "/personalities/defaults.txt").c_str(), "r");
    ASSERT_NE(defaults, nullptr);
    for (int c; (c = std::fgetc(defaults)) != EOF;) std::fputc(c, f);
    std::fclose(defaults);
    std::fclose(f);

    const char* const mateInTwo = "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1";
    for (const std::string& choose : {std::string("setoption name Personality value builtin"),
                                      std::string("setoption name Personality value tuned"),
                                      std::string("setoption name Personality value strong"),
                                      "setoption name personalityFile value " + selective}) {
        SCOPED_TRACE(choose);
        EngineProcess engine;
        ASSERT_TRUE(engine.sendLine(choose));

        const SearchOutput lines =
            runSearch(engine, {"setoption name MultiPV value 3", position(Middlegame), "go depth 7"});
        std::vector<InfoLine> last;
        for (const InfoLine& info : lines.infos)
            if (info.depth == 7) last.push_back(info);
        ASSERT_EQ(last.size(), 3u);
        std::set<std::string> firstMoves;
        for (size_t k = 0; k < last.size(); k++) {
            EXPECT_EQ(last[k].multipv, int(k + 1));
            if (k) {
                EXPECT_LE(centipawns(last[k].score), centipawns(last[k - 1].score));
            }
            firstMoves.insert(last[k].pv.at(0));
        }
        EXPECT_EQ(firstMoves.size(), 3u);
        EXPECT_EQ(lines.bestmove, last[0].pv[0]);

        const SearchOutput some = runSearch(engine, {"setoption name MultiPV value 1", "position startpos",
                                                     "go depth 6 searchmoves a2a3 h2h3"});
        EXPECT_TRUE(some.bestmove == "a2a3" || some.bestmove == "h2h3") << some.bestmove;

        const SearchOutput mate = runSearch(engine, {position(mateInTwo), "go mate 2"});
        ASSERT_FALSE(mate.infos.empty());
        EXPECT_EQ(mate.infos.back().score, "mate 2");
        EXPECT_EQ(mate.bestmove, mate.infos.back().pv.at(0));

        const SearchOutput weaker = runSearch(
            engine, {"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1300",
                     position(Middlegame), "go wtime 4000 btime 4000 winc 40 binc 40"});
        EXPECT_FALSE(weaker.bestmove.empty());
        EXPECT_NE(weaker.bestmove, "0000");

        const SearchOutput threads =
            runSearch(engine, {"setoption name UCI_LimitStrength value false", "setoption name Threads value 2",
                               position(Middlegame), "go depth 9"});
        ASSERT_FALSE(threads.infos.empty());
        EXPECT_EQ(threads.infos.back().depth, 9);
        EXPECT_EQ(threads.bestmove, threads.infos.back().pv.at(0));
    }
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}
