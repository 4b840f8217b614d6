// The network: accumulators moved along by the men a move changes equal the sums from scratch
// over the perft trees (castling of both games, en passant, promotions, captures, checks), under every king
// layout; every instruction set gives the portable path's integers; a position and its colour
// mirror evaluate alike, and with a mirrored layout its left-right mirror too; a network file
// that is not whole and sound is refused whole.
#include "eval/network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "search/bench.h"
#include "support/positions.h"
#include "support/tool_run.h"

namespace {

// The built-in network, loaded once.
const Network& builtInNetwork() {
    static Network* const net = [] {
        Network* n = new Network();
        EXPECT_EQ(loadBuiltInNetwork(*n), nullptr);
        return n;
    }();
    return *net;
}

std::string put32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The bytes of a network file of the given king layout with random weights of a size that
// keeps every sum in range, written here from docs/nnue.md, its checksum included.
std::string randomNetworkBytes(KingLayout layout, int hidden, int buckets, unsigned deal) {
    const int inputs = NetworkInputs * (layout == KingLayout::MirroredFourBuckets ? MaxKingBuckets : 1);
    std::mt19937 rng(deal);
    std::string payload;
    const auto i16 = [&](int low, int high) {
        const int16_t v = int16_t(low + int(rng() % unsigned(high - low + 1)));
        payload.append(reinterpret_cast<const char*>(&v), 2);
    };
    for (long i = 0; i < long(inputs) * hidden; i++) i16(-12, 12);
    for (int i = 0; i < hidden; i++) i16(0, 120);
    for (int i = 0; i < buckets * 2 * hidden; i++) i16(-127, 127);
    for (int b = 0; b < buckets; b++) payload += put32(uint32_t(int(rng() % 20001) - 10000));
    uint64_t checksum = 0xcbf29ce484222325ull;
    for (unsigned char c : payload) checksum = (checksum ^ c) * 0x100000001b3ull;
    std::string bytes = "OSTRELNN" + put32(1) + put32(uint32_t(inputs)) + put32(uint32_t(hidden))
                      + put32(uint32_t(buckets)) + put32(2) + put32(255) + put32(64) + put32(400)
                      + put32(uint32_t(payload.size())) + put32(uint32_t(layout));
    bytes += std::string(reinterpret_cast<const char*>(&checksum), 8) + std::string(8, '\0');
    return bytes + payload;
}

// Random networks of each king layout (the mirrored one with 8 outputs), loaded once.
std::string layoutNetworkBytes(KingLayout layout) {
    return randomNetworkBytes(layout, 256, layout == KingLayout::Mirrored ? 8 : 1, 11u + unsigned(layout));
}

const Network& layoutNetwork(KingLayout layout) {
    static Network nets[3];
    Network& net = nets[int(layout)];
    if (!net.hidden) {
        const std::string bytes = layoutNetworkBytes(layout);
        EXPECT_EQ(loadNetwork(net, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
    }
    return net;
}

// The built-in network and a random one of each king layout.
std::vector<const Network*> everyNetwork() {
    return {&builtInNetwork(), &layoutNetwork(KingLayout::None), &layoutNetwork(KingLayout::Mirrored),
            &layoutNetwork(KingLayout::MirroredFourBuckets)};
}

// The integers of the trainer's --eval lines ("FLOAT INT FEN") against the engine's.
void expectSameIntegers(const std::string& out, const std::vector<int>& expected) {
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(lines.size(), expected.size()) << out.substr(0, 400);
    int differ = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        std::istringstream in(lines[i]);
        std::string model;
        int integer = 0;
        in >> model >> integer;
        if (integer != expected[i] && ++differ <= 5)
            ADD_FAILURE() << lines[i] << ": the engine gives " << expected[i];
    }
    EXPECT_EQ(differ, 0);
}

bool sameSums(const Network& net, const Accumulator& a, const Accumulator& b) {
    const size_t bytes = sizeof(int16_t) * size_t(net.hidden);
    return std::memcmp(a.v[0], b.v[0], bytes) == 0 && std::memcmp(a.v[1], b.v[1], bytes) == 0;
}

// Walks the legal tree below pos to depth, checking each child's accumulator made from its
// parent's by the move's change against the child's from scratch; counts the children.
// A king move that crosses the layout is not moved along (the search makes those sums afresh);
// crossings counts them.
void walkChanges(const Network& net, const Position& pos, const Accumulator& acc, int depth, int& children,
                 int& failures, int& crossings) {
    if (depth == 0) return;
    forEachLegalMove(pos, [&](Move move, const Position& made) {
        Accumulator moved, fresh;
        const BoardChange change = boardChange(made, move);
        refreshAccumulator(net, made, fresh);
        children++;
        if (kingLayoutChanged(net, change, sideToMove(pos))) {
            crossings++;
            walkChanges(net, made, fresh, depth - 1, children, failures, crossings);
            return;
        }
        updateAccumulator(net, acc, moved, change);
        if (!sameSums(net, moved, fresh) && ++failures <= 5) {
            char fen[FenBufferSize];
            writeFen(pos, fen);
            ADD_FAILURE() << moveString(move) << " from " << fen;
        }
        walkChanges(net, made, fresh, depth - 1, children, failures, crossings);
    });
}

std::vector<Position> samplePositions() {
    std::vector<Position> out;
    for (const PerftCase& c : classicPerftCases())
        walkTree(fenPosition(c.fen), 2, [&](const Position& p, int) { out.push_back(p); });
    return out;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Network, MovedAccumulatorsEqualTheSumsFromScratch) {
    for (const Network* each : everyNetwork()) {
        const Network& net = *each;
        const KingLayout layout = net.layout;
        SCOPED_TRACE(int(layout));
        ASSERT_GT(net.hidden, 0);
        int children = 0, failures = 0, crossings = 0;
        // The classic trees and Chess960 ones, whose castling names the rook's square.
        for (const PerftCase& c : perftTrees()) {
            SCOPED_TRACE(c.name);
            const Position root = rootOf(c);
            Accumulator acc;
            refreshAccumulator(net, root, acc);
            walkChanges(net, root, acc, 3, children, failures, crossings);
        }
        EXPECT_EQ(failures, 0) << "of " << children;
        EXPECT_GT(children, 100000);
        // Castling and king walks cross the mirror line and the buckets' borders.
        if (layout == KingLayout::None) EXPECT_EQ(crossings, 0);
        else EXPECT_GT(crossings, 1000);
    }
    const Network& net = builtInNetwork();

    // A null move changes nothing.
    const Position start = fenPosition(StartFen);
    Accumulator acc, moved;
    refreshAccumulator(net, start, acc);
    Position child;
    makeMove(start, child, NullMove);
    updateAccumulator(net, acc, moved, boardChange(child, NullMove));
    EXPECT_TRUE(sameSums(net, acc, moved));
}

TEST(Network, EveryInstructionSetGivesThePortableIntegers) {
    const Network& net = builtInNetwork();
    const std::vector<Position> positions = samplePositions();
    int compared = 0;
    for (NetworkSimd simd : {NetworkSimd::Sse2, NetworkSimd::Avx2, NetworkSimd::Simd128}) {
        if (!networkSimdAvailable(simd)) continue;
        SCOPED_TRACE(int(simd));
        for (size_t i = 0; i < positions.size(); i += 7) {
            const Position& pos = positions[i];
            Accumulator acc;
            refreshAccumulator(net, pos, acc);
            const int men = popcount(occupancy(pos));
            ASSERT_EQ(networkEvaluation(net, acc, sideToMove(pos), men, simd),
                      networkEvaluation(net, acc, sideToMove(pos), men, NetworkSimd::Portable));
            forEachLegalMove(pos, [&](Move move, const Position& made) {
                Accumulator a, b;
                updateAccumulator(net, acc, a, boardChange(made, move), simd);
                updateAccumulator(net, acc, b, boardChange(made, move), NetworkSimd::Portable);
                ASSERT_TRUE(sameSums(net, a, b)) << moveString(move);
                compared++;
            });
        }
    }
    RecordProperty("compared", compared);
}

// The features of a side are seen from its own side of the board, so a position and its colour
// mirror (board upside down, colours and side to move swapped) have the same sums, each side's in
// the other's place, and the same evaluation.
TEST(Network, ColourMirrorEvaluatesAlike) {
    std::vector<Position> positions = samplePositions();
    for (const Network* each : everyNetwork()) {
        const Network& net = *each;
        const KingLayout layout = net.layout;
        for (const Position& pos : positions) {
            const Position m = mirrored(pos);
            Accumulator a, b;
            refreshAccumulator(net, pos, a);
            refreshAccumulator(net, m, b);
            const int men = popcount(occupancy(pos));
            ASSERT_EQ(networkEvaluation(net, a, sideToMove(pos), men),
                      networkEvaluation(net, b, sideToMove(m), men))
                << int(layout);
        }
    }
}

// The mirrored layouts see a board and its left-right mirror (castling and en passant, which
// the network does not read, left out) as one.
TEST(Network, MirroredLayoutsSeeTheBoardsMirrorAlike) {
    int compared = 0;
    for (KingLayout layout : {KingLayout::Mirrored, KingLayout::MirroredFourBuckets}) {
        const Network& net = layoutNetwork(layout);
        for (const Position& pos : samplePositions()) {
            char fen[FenBufferSize];
            writeFen(pos, fen);
            std::istringstream in(fen);
            std::string board, side;
            in >> board >> side;
            std::string flipped, rank;
            for (char c : board + "/") {
                if (c != '/') {
                    rank.insert(rank.begin(), c);
                    continue;
                }
                flipped += (flipped.empty() ? "" : "/") + rank;
                rank.clear();
            }
            const Position m = fenPosition((flipped + " " + side + " - - 0 1").c_str());
            Accumulator a, b;
            refreshAccumulator(net, pos, a);
            refreshAccumulator(net, m, b);
            const int men = popcount(occupancy(pos));
            ASSERT_EQ(networkEvaluation(net, a, sideToMove(pos), men),
                      networkEvaluation(net, b, sideToMove(m), men))
                << fen << " and " << flipped;
            compared++;
        }
    }
    EXPECT_GT(compared, 1000);
}

// A search with each layout: every accumulator it evaluates from equals its sums from scratch
// (the checking build's search asserts so at each evaluation), the kings' crossings included.
TEST(Network, SearchesUnderEveryLayout) {
    EvalTables eval;
    defaultEvalTables(eval);
    for (KingLayout layout : {KingLayout::Mirrored, KingLayout::MirroredFourBuckets}) {
        SCOPED_TRACE(int(layout));
        EXPECT_GT(runBench(eval, &layoutNetwork(layout), 6), 1000u);
    }
}

// Every kind of bad file is refused whole with its reason, and what was loaded stays loaded.
TEST(Network, BadFilesAreRefusedWhole) {
    const std::string good = readBytes(std::string(OSTREL_SOURCE_DIR) + "/networks/default.nnue");
    ASSERT_GT(good.size(), size_t(NetworkHeaderBytes));
    const auto with = [&](size_t at, uint8_t value) {
        std::string bytes = good;
        bytes[at] = char(value);
        return bytes;
    };
    const auto u32 = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; i++) bytes[at + size_t(i)] = char(value >> (8 * i));
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "shorter than a network's header"},
        {"a header cut short", good.substr(0, 40), "shorter than a network's header"},
        {"no magic", with(0, 'X'), "not a network file (no OSTRELNN at its start)"},
        {"another version", u32(8, 2), "a network of another format version"},
        {"other inputs", u32(12, 640), "a network of another architecture (its inputs)"},
        {"king buckets the inputs do not hold", u32(44, 2), "a network of another architecture (its inputs)"},
        {"an unknown king layout", u32(44, 3), "a network of another architecture (its king layout)"},
        {"a width no multiple of 32", u32(16, 250), "a network of another size (its width)"},
        {"a width beyond the largest", u32(16, 2048), "a network of another size (its width)"},
        {"other outputs", u32(20, 4), "a network of another architecture (its outputs)"},
        {"another activation", u32(24, 3), "a network of another architecture (its activation)"},
        {"another quantisation", u32(28, 127), "a network of another architecture (its quantisation)"},
        {"cut short", good.substr(0, good.size() - 1), "a network of the wrong length"},
        {"a byte too many", good + "x", "a network of the wrong length"},
        {"a payload byte changed",
         with(NetworkHeaderBytes + 1000, uint8_t(good[NetworkHeaderBytes + 1000] ^ 1)),
         "a network whose checksum is wrong"},
    };
    Network net = {};
    ASSERT_EQ(loadNetwork(net, reinterpret_cast<const uint8_t*>(good.data()), good.size()), nullptr);
    const uint64_t checksum = net.checksum;
    for (const auto& c : cases) {
        const char* why = loadNetwork(net, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_NE(why, nullptr) << c.what;
        EXPECT_STREQ(why, c.reason) << c.what;
        EXPECT_EQ(net.checksum, checksum) << c.what;
        EXPECT_EQ(net.hidden, builtInNetwork().hidden) << c.what;
    }
    releaseNetwork(net);
}

// The trainer's reading of the file (tools/nnue, written apart from the engine's) gives the
// engine's integers on a thousand positions of the perft trees and random games, for the built-in
// network and for networks of both king layouts.
TEST(Network, TheTrainersIntegersAreTheEngines) {
    const std::string trainer = toolPath("nnue-train");
    if (access(trainer.c_str(), X_OK) != 0) GTEST_SKIP() << "the trainer is not built here";
    std::vector<Position> positions = samplePositions();
    std::mt19937 rng(5u);
    std::vector<Position> games;
    for (const PerftCase& c : classicPerftCases()) {
        Position line[2] = {fenPosition(c.fen), {}};
        for (int ply = 0; ply < 120; ply++) {
            Move legal[MaxMoves];
            const int n = genLegalMoves(line[ply & 1], legal);
            if (n == 0) break;
            makeMove(line[ply & 1], line[(ply + 1) & 1], legal[rng() % n]);
            line[(ply + 1) & 1].prev = nullptr;
            games.push_back(line[(ply + 1) & 1]);
        }
    }
    positions.insert(positions.end(), games.begin(), games.end());
    char pattern[] = "/tmp/ostrel_network_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string fens = std::string(pattern) + "/fens.txt";
    for (int which = -1; which <= 2; which++) {
        SCOPED_TRACE(which);
        const KingLayout layout = KingLayout(which < 0 ? 0 : which);
        const Network& net = which < 0 ? builtInNetwork() : layoutNetwork(layout);
        std::string file = std::string(OSTREL_SOURCE_DIR) + "/networks/default.nnue";
        if (which >= 0) {
            file = std::string(pattern) + "/layout.nnue";
            std::ofstream(file, std::ios::binary) << layoutNetworkBytes(layout);
        }
        std::vector<int> expected;
        {
            std::ofstream out(fens);
            for (size_t i = 0; i < positions.size() && expected.size() < 1000; i += 3) {
                const Position& pos = positions[i];
                char fen[FullFenBufferSize];
                writeFullFen(pos, fen);
                out << fen << "\n";
                Accumulator acc;
                refreshAccumulator(net, pos, acc);
                expected.push_back(networkEvaluation(net, acc, sideToMove(pos), popcount(occupancy(pos))));
            }
        }
        ASSERT_EQ(expected.size(), 1000u);
        const ToolRun run = runProgram(trainer, "--eval " + file + " --fens " + fens);
        ASSERT_EQ(run.status, 0) << run.out;
        expectSameIntegers(run.out, expected);
    }
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}
