// nnue-train, run as a program on positions from nnue-fixture: a fit lowers its held-out loss and
// writes a network file with the header, size and checksum docs/nnue.md gives, each number the
// fitted weight quantised as docs/nnue.md says; a damaged file is refused whole; the file's
// integer evaluation, computed here from docs/nnue.md alone, is the tool's, lies within 2
// centipawns (median) of the trained float model, and is the same for a position and its colour
// mirror; the SIMD paths give the same bits; a resumed fit is the uninterrupted one; bad data and
// bad command lines are refused; train.sh makes the same network twice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_run.h"

namespace {

const std::string Fixture = toolPath("nnue-fixture");

class NnueTrain : public ToolTest {
protected:
    NnueTrain() : ToolTest("nnue-train") {}

    // Positions (or FEN lines) made up by nnue-fixture from the given deal.
    std::string fixture(const std::string& name, int positions, int deal, bool fens = false) {
        const std::string path = dir + "/" + name;
        const ToolRun run =
            runProgram(Fixture, "--out " + path + " --positions " + std::to_string(positions) + " --deal "
                                    + std::to_string(deal) + (fens ? " --fens" : ""));
        EXPECT_EQ(run.status, 0) << run.out;
        return path;
    }

    ToolRun train(const std::string& args) { return runProgram(tool, args); }
};

// A short fit of 6,000 positions, a fifth of the games held out.
const std::string ShortFit = " --batch 256 --holdout 20 --threads 2 --lr 0.002";

struct LogRow {
    int epoch;
    double train, heldOut, rate, seconds;
};

std::vector<LogRow> readLog(const std::string& path, std::string& header) {
    std::vector<LogRow> rows;
    std::vector<std::string> lines = linesOf(readFile(path));
    if (lines.empty()) return rows;
    header = lines[0];
    for (size_t i = 1; i < lines.size(); i++) {
        LogRow row{};
        if (std::sscanf(lines[i].c_str(), "%d,%lf,%lf,%lf,%lf", &row.epoch, &row.train, &row.heldOut, &row.rate,
                        &row.seconds)
            == 5)
            rows.push_back(row);
    }
    return rows;
}

uint32_t u32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

uint64_t u64(const std::string& bytes, size_t at) {
    uint64_t v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

uint64_t fnv1a(const std::string& bytes, size_t from) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = from; i < bytes.size(); i++) hash = (hash ^ uint8_t(bytes[i])) * 0x100000001b3ull;
    return hash;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A checkpoint's float weights and Adam moments: all of it but the header, where the seconds
// differ from run to run, and the checksum after them.
std::string fittedWeights(const std::string& checkpoint) {
    const std::string bytes = readFile(checkpoint);
    return bytes.size() > 72 ? bytes.substr(64, bytes.size() - 72) : "";
}

// Every number of the network file is its float weight in the checkpoint times the factor
// docs/nnue.md gives, rounded: QA for the transformer, QB for the output weights, QA x QB for
// the output bias. (The checkpoint holds the transformer's rows, its bias as one more row, the
// output weights and the output bias, after a 68-byte header.)
void expectQuantisedFrom(const std::string& checkpoint, const std::string& net, size_t hidden, size_t buckets,
                         size_t inputs) {
    const size_t rows = inputs + 1;
    const auto weight = [&](size_t index) {
        float v;
        std::memcpy(&v, checkpoint.data() + 68 + 4 * index, 4);
        return double(v);
    };
    const auto i16 = [&](size_t index) {
        int16_t v;
        std::memcpy(&v, net.data() + 64 + 2 * index, 2);
        return double(v);
    };
    ASSERT_GT(checkpoint.size(), 68 + 4 * (rows * hidden + buckets * 2 * hidden + buckets));
    size_t wrong = 0;
    for (size_t i = 0; i < rows * hidden; i++) wrong += i16(i) != std::round(weight(i) * 255);
    for (size_t i = rows * hidden; i < rows * hidden + buckets * 2 * hidden; i++)
        wrong += i16(i) != std::round(weight(i) * 64);
    EXPECT_EQ(wrong, 0u);
    for (size_t b = 0; b < buckets; b++) {
        const double fitted = weight(rows * hidden + buckets * 2 * hidden + b);
        EXPECT_EQ(double(int32_t(u32(net, 64 + 2 * (rows * hidden + buckets * 2 * hidden) + 4 * b))),
                  std::round(fitted * 255 * 64));
    }
}

// The integer evaluation of docs/nnue.md, from the file's bytes and the FEN alone.
int docsEvaluation(const std::string& net, const std::string& fen) {
    const int hidden = int(u32(net, 16)), buckets = int(u32(net, 20)), activation = int(u32(net, 24));
    const int layout = int(u32(net, 44)), inputs = int(u32(net, 12));
    const auto i16 = [&](size_t index) {
        int16_t v;
        std::memcpy(&v, net.data() + 64 + 2 * index, 2);
        return int(v);
    };
    const size_t ftBias = size_t(inputs) * hidden, outWeights = ftBias + hidden;
    const size_t outBias = 64 + 2 * (outWeights + size_t(buckets) * 2 * hidden);
    std::vector<int> men;  // colour * 8 + kind at each square, 0 empty
    men.assign(64, 0);
    int square = 56, count = 0;
    size_t at = 0;
    for (; fen[at] != ' '; at++) {
        const char c = fen[at];
        if (c == '/') square -= 16;
        else if (std::isdigit(static_cast<unsigned char>(c))) square += c - '0';
        else {
            men[square++] = (std::islower(static_cast<unsigned char>(c)) ? 8 : 0)
                          + int(std::strchr("pnbrqk", std::tolower(static_cast<unsigned char>(c))) - "pnbrqk")
                          + 1;
            count++;
        }
    }
    const int stm = fen[at + 1] == 'b';
    const int bucket = buckets == 8 ? (count - 2) / 4 : 0;
    int kings[2] = {};
    for (int s = 0; s < 64; s++)
        if ((men[s] & 7) == 6) kings[men[s] >> 3] = s;
    int32_t sum = 0;
    for (int half = 0; half < 2; half++) {
        const int p = half == 0 ? stm : 1 - stm;
        // The king layouts: the view's own king, seen from its side, on the e to h files mirrors
        // the board; with buckets, its place (after the mirror) picks the set of features.
        const int king = p == 0 ? kings[p] : kings[p] ^ 56;
        const int flip = layout > 0 && king % 8 >= 4 ? 7 : 0;
        const int placed = king ^ flip;
        const int set = layout < 2 ? 0 : placed < 3 ? 0 : placed < 8 ? 1 : placed < 16 ? 2 : 3;
        for (int i = 0; i < hidden; i++) {
            int32_t acc = i16(ftBias + i);
            for (int s = 0; s < 64; s++) {
                if (!men[s]) continue;
                const int c = men[s] >> 3, k = men[s] & 7;
                const int seen = (p == 0 ? s : s ^ 56) ^ flip;
                acc += i16(size_t(set * 768 + (c == p ? 0 : 384) + (k - 1) * 64 + seen) * hidden + i);
            }
            const int32_t v = std::clamp(acc, 0, 255);
            const int32_t w = i16(outWeights + size_t(bucket) * 2 * hidden + size_t(half) * hidden + i);
            sum += activation == 2 ? v * v * w : v * w;
        }
    }
    int32_t out = activation == 2 ? sum / 255 : sum;
    out += int32_t(u32(net, outBias + 4 * size_t(bucket)));
    return int(int64_t(out) * 400 / (255 * 64));
}

// The colour mirror: the board upside down, the colours and the side to move swapped.
std::string mirroredFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, rest;
    in >> board >> side;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::istringstream rankText(board);
    for (std::string rank; std::getline(rankText, rank, '/');) ranks.push_back(rank);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i])
            out += std::isupper(static_cast<unsigned char>(c))
                     ? char(std::tolower(static_cast<unsigned char>(c)))
                     : char(std::toupper(static_cast<unsigned char>(c)));
        if (i) out += '/';
    }
    return out + (side == "w" ? " b" : " w") + rest;
}

struct Evaluation {
    std::string floatCp;  // as printed
    int integer;
    std::string fen;
};

std::vector<Evaluation> readEvaluations(const std::string& out) {
    std::vector<Evaluation> list;
    for (const std::string& line : linesOf(out)) {
        std::istringstream in(line);
        Evaluation e;
        if (!(in >> e.floatCp >> e.integer)) continue;
        std::getline(in >> std::ws, e.fen);
        list.push_back(e);
    }
    return list;
}

}  // namespace

// The held-out loss falls from the first epoch to the last, the log has a row for each epoch, and
// the file is docs/nnue.md's for each shape asked for.
TEST_F(NnueTrain, LowersTheHeldOutLossAndWritesTheEngineFormat) {
    const std::string data = fixture("fix.bin", 6000, 5);
    const struct {
        const char* args;
        uint32_t hidden, buckets, activation, layout, inputs;
    } shapes[] = {{"", 256, 1, 2, 0, 768},
                  {" --hidden 288 --buckets 8 --activation crelu", 288, 8, 1, 0, 768},
                  {" --kings mirror", 256, 1, 2, 1, 768},
                  {" --kings buckets", 256, 1, 2, 2, 3072}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.args);
        const std::string net = dir + "/net.nnue", log = dir + "/log.csv";
        const ToolRun run =
            train("--data " + data + " --out " + net + " --log " + log + " --epochs 5" + ShortFit + shape.args);
        ASSERT_EQ(run.status, 0) << run.out;
        std::string header;
        const std::vector<LogRow> rows = readLog(log, header);
        EXPECT_EQ(header, "epoch,train_loss,heldout_loss,positions_per_second,seconds");
        ASSERT_EQ(rows.size(), 5u) << readFile(log);
        for (size_t i = 0; i < rows.size(); i++) {
            EXPECT_EQ(rows[i].epoch, int(i) + 1);
            EXPECT_GT(rows[i].rate, 0);
        }
        EXPECT_LT(rows.back().heldOut, rows.front().heldOut * 0.8);
        EXPECT_LT(rows.back().train, rows.front().train);

        const std::string bytes = readFile(net);
        const size_t payload =
            2 * (shape.inputs * shape.hidden + shape.hidden + shape.buckets * 2 * shape.hidden)
            + 4 * shape.buckets;
        ASSERT_EQ(bytes.size(), 64 + payload);
        EXPECT_EQ(bytes.substr(0, 8), "OSTRELNN");
        const uint32_t fields[] = {1,   shape.inputs, shape.hidden, shape.buckets,     shape.activation,
                                   255, 64,           400,          uint32_t(payload), shape.layout};
        for (size_t i = 0; i < std::size(fields); i++)
            EXPECT_EQ(u32(bytes, 8 + 4 * i), fields[i]) << "offset " << 8 + 4 * i;
        EXPECT_EQ(u64(bytes, 48), fnv1a(bytes, 64));
        EXPECT_EQ(u64(bytes, 56), 0u);
        EXPECT_NE(access((net + ".partial").c_str(), F_OK), 0);
        expectQuantisedFrom(readFile(dir + "/net.ckpt"), bytes, shape.hidden, shape.buckets, shape.inputs);
    }
}

// A file whose one byte is wrong, or that is cut short, is refused with the reason, and so is a
// list of positions with a line that is no FEN; the tool's integer evaluation needs no checkpoint.
TEST_F(NnueTrain, RefusesADamagedNetworkWhole) {
    const std::string data = fixture("fix.bin", 2000, 6), fens = fixture("fens.txt", 5, 7, true);
    const std::string net = dir + "/net.nnue";
    ASSERT_EQ(train("--data " + data + " --out " + net + " --epochs 1" + ShortFit).status, 0);
    const std::string good = readFile(net);
    const std::string lone = dir + "/lone.nnue";
    writeBytes(lone, good);
    const ToolRun sound = train("--eval " + lone + " --fens " + fens);
    ASSERT_EQ(sound.status, 0) << sound.out;
    ASSERT_EQ(readEvaluations(sound.out).size(), 5u) << sound.out;
    EXPECT_EQ(readEvaluations(sound.out)[0].floatCp, "-");

    const struct {
        size_t offset;  // the byte changed
        const char* reason;
    } damages[] = {
        {0, "not a network file"}, {8, "format version"},  {17, "hidden width"},
        {20, "output buckets"},    {24, "activation"},     {32, "quantisation"},
        {40, "payload"},           {44, "king layout"},    {49, "wrong checksum"},
        {60, "reserved"},          {64, "wrong checksum"}, {good.size() - 1, "wrong checksum"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.offset);
        std::string bad = good;
        bad[damage.offset] = char(bad[damage.offset] ^ 0x10);
        writeBytes(lone, bad);
        const ToolRun run = train("--eval " + lone + " --fens " + fens);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(damage.reason), std::string::npos) << run.out;
        EXPECT_TRUE(readEvaluations(run.out).empty()) << run.out;
    }
    writeBytes(lone, good.substr(0, good.size() - 2));
    const ToolRun cut = train("--eval " + lone + " --fens " + fens);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.out.find("bytes, not"), std::string::npos) << cut.out;

    // A line that is no FEN: nothing evaluated, the line named.
    writeBytes(lone, good);
    writeBytes(dir + "/bad.txt", "# two kings\n8/8/8/8/8/8/8/K6k w - - 0 1\n8/8/8/8/8/8/8/K6k x\n");
    const ToolRun badFen = train("--eval " + lone + " --fens " + dir + "/bad.txt");
    EXPECT_EQ(badFen.status, 1);
    EXPECT_NE(badFen.out.find("line 3 is not a FEN"), std::string::npos) << badFen.out;
    EXPECT_TRUE(readEvaluations(badFen.out).empty()) << badFen.out;
}

// On 1,000 positions the tool's integer evaluation is docs/nnue.md's, within 2 centipawns
// (median) of the float model the checkpoint holds, and a position and its mirror evaluate alike
// (the integers exactly).
TEST_F(NnueTrain, IntegerEvaluationFollowsTheFloatModel) {
    const std::string data = fixture("fix.bin", 6000, 8), fens = fixture("fens.txt", 1000, 9, true);
    for (const char* shape : {"", " --buckets 8 --activation crelu", " --kings mirror", " --kings buckets"}) {
        SCOPED_TRACE(shape);
        const std::string net = dir + "/net.nnue";
        ASSERT_EQ(train("--data " + data + " --out " + net + " --epochs 4" + ShortFit + shape).status, 0);
        const ToolRun run = train("--eval " + net + " --fens " + fens);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::vector<Evaluation> list = readEvaluations(run.out);
        ASSERT_EQ(list.size(), 1000u);
        const std::string bytes = readFile(net);
        std::vector<double> gaps, sizes;
        std::string mirrors;
        for (const Evaluation& e : list) {
            EXPECT_EQ(e.integer, docsEvaluation(bytes, e.fen)) << e.fen;
            gaps.push_back(std::abs(std::atof(e.floatCp.c_str()) - e.integer));
            sizes.push_back(std::abs(e.integer));
            mirrors += mirroredFen(e.fen) + "\n";
        }
        std::nth_element(gaps.begin(), gaps.begin() + 500, gaps.end());
        EXPECT_LE(gaps[500], 2.0);
        // The network has learnt something: the fixture's scores are mostly hundreds of centipawns.
        std::nth_element(sizes.begin(), sizes.begin() + 500, sizes.end());
        EXPECT_GT(sizes[500], 50);

        writeBytes(dir + "/mirrors.txt", mirrors);
        const std::vector<Evaluation> mirrored =
            readEvaluations(train("--eval " + net + " --fens " + dir + "/mirrors.txt").out);
        ASSERT_EQ(mirrored.size(), list.size());
        for (size_t i = 0; i < list.size(); i++) {
            // The float sums run over the men in another order.
            EXPECT_NEAR(std::atof(mirrored[i].floatCp.c_str()), std::atof(list[i].floatCp.c_str()), 0.01)
                << list[i].fen;
            EXPECT_EQ(mirrored[i].integer, list[i].integer) << list[i].fen;
        }
    }
}

// Every SIMD path this processor runs gives the plain path's fit bit for bit: its float weights
// and Adam moments, and the losses it logs.
TEST_F(NnueTrain, SimdPathsGiveThePlainResults) {
    const std::string data = fixture("fix.bin", 3000, 10);
    std::string plainFit, plainLosses;
    for (const char* simd : {"plain", "avx2", "avx512"}) {
        SCOPED_TRACE(simd);
        const std::string net = dir + "/" + simd + ".nnue", log = dir + "/" + simd + ".csv";
        const ToolRun run = train("--data " + data + " --out " + net + " --log " + log + " --epochs 2 --simd "
                                  + simd + ShortFit);
        if (run.status == 1 && run.out.find("not a path this processor runs") != std::string::npos) continue;
        ASSERT_EQ(run.status, 0) << run.out;
        std::string losses;
        for (const std::string& line : linesOf(readFile(log)))
            losses += line.substr(0, line.rfind(',', line.rfind(',') - 1)) + "\n";
        const std::string fit = fittedWeights(dir + "/" + simd + ".ckpt");
        ASSERT_FALSE(fit.empty());
        if (plainFit.empty()) {
            plainFit = fit;
            plainLosses = losses;
            continue;
        }
        EXPECT_TRUE(fit == plainFit);
        EXPECT_EQ(losses, plainLosses);
    }
}

// Two epochs and then two more from the checkpoint make the network four epochs make, and the log
// goes on; a checkpoint of another shape is refused.
TEST_F(NnueTrain, ResumesAsTheUninterruptedFit) {
    const std::string data = fixture("fix.bin", 3000, 11);
    const std::string whole = dir + "/whole.nnue", halves = dir + "/halves.nnue", log = dir + "/halves.csv";
    ASSERT_EQ(train("--data " + data + " --out " + whole + " --epochs 4" + ShortFit).status, 0);
    ASSERT_EQ(
        train("--data " + data + " --out " + halves + " --log " + log + " --epochs 4 --stop-after 2" + ShortFit)
            .status,
        0);
    EXPECT_FALSE(readFile(halves) == readFile(whole));
    const ToolRun resumed =
        train("--data " + data + " --out " + halves + " --log " + log + " --epochs 4 --resume" + ShortFit);
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    EXPECT_TRUE(readFile(halves) == readFile(whole));
    EXPECT_TRUE(fittedWeights(dir + "/halves.ckpt") == fittedWeights(dir + "/whole.ckpt"));
    std::string header;
    const std::vector<LogRow> rows = readLog(log, header);
    ASSERT_EQ(rows.size(), 4u) << readFile(log);
    EXPECT_EQ(rows[2].epoch, 3);
    EXPECT_EQ(linesOf(readFile(log)).size(), 5u);

    const ToolRun other =
        train("--data " + data + " --out " + halves + " --epochs 5 --resume --hidden 512" + ShortFit);
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.out.find("another network"), std::string::npos) << other.out;
}

// Data that is not whole records, or holds a record no position has, is refused with the file
// and the record named; so is a command line that does not read, with the usage.
TEST_F(NnueTrain, RefusesBadDataAndCommandLines) {
    const std::string good = readFile(fixture("fix.bin", 4, 12));
    const auto withByte = [&](size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // TrainingRecord 1 a lone white king on a1, and a second code where no man is left.
    std::string lone = good;
    lone.replace(32, 24, std::string("\x01\0\0\0\0\0\0\0\x16", 9) + std::string(15, '\0'));
    const struct {
        std::string bytes;
        const char* reason;
    } files[] = {
        {good + "x", "not a whole number of 32-byte records"},
        {withByte(32 + 26, 3), "record 1 has a result that is not 0, 1 or 2"},
        {withByte(64 + 27, 2), "record 2 has a side to move that is not 0 or 1"},
        {withByte(8, char(0x77)), "record 0 has a man of no kind"},
        {lone, "record 1 has a code beyond the last man"},
    };
    const std::string out = " --out " + dir + "/net.nnue";
    for (const auto& file : files) {
        SCOPED_TRACE(file.reason);
        writeBytes(dir + "/bad.bin", file.bytes);
        const ToolRun run = train("--data " + dir + "/bad.bin" + out);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(file.reason), std::string::npos) << run.out;
    }
    const ToolRun missing = train("--data " + dir + "/none.bin" + out);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("none.bin: cannot be opened"), std::string::npos) << missing.out;

    const std::string data = "--data " + dir + "/fix.bin";
    const std::string commandLines[] = {data,
                                        "--out x.nnue",
                                        data + out + " --buckets 4",
                                        data + out + " --hidden 100",
                                        data + out + " --hidden 264",
                                        data + out + " --activation relu",
                                        data + out + " --holdout 100",
                                        data + out + " --lambda 2",
                                        data + out + " --plot p.png",
                                        data + out + " --epochs",
                                        "--eval x.nnue"};
    for (const std::string& args : commandLines) {
        SCOPED_TRACE(args);
        const ToolRun run = train(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.out.find("usage"), std::string::npos) << run.out;
    }
}

// The picture of the log, drawn by the shared script where it and matplotlib are installed.
TEST_F(NnueTrain, DrawsTheLossesAsAPicture) {
    const std::string script = std::string(OSTREL_SOURCE_DIR) + "/tools/nnue/plot_loss.py";
    if (access(script.c_str(), R_OK) != 0) GTEST_SKIP() << script << " is not there yet";
    if (runProgram("/usr/bin/python3", "-c 'import matplotlib'").status != 0)
        GTEST_SKIP() << "python3-matplotlib is not installed";
    const std::string data = fixture("fix.bin", 2000, 13), png = dir + "/loss.png";
    const ToolRun run = train("--data " + data + " --out " + dir + "/net.nnue --log " + dir + "/log.csv --plot "
                              + png + " --epochs 3" + ShortFit);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The one command that makes a network from data, run twice, makes the same network twice, with
// its log beside it.
TEST_F(NnueTrain, TrainScriptReproducesTheNetwork) {
    const std::string data = fixture("fix.bin", 3000, 14);
    const std::string script = "BUILD=" + std::string(OSTREL_TOOLS_DIR) + " JOBS=1 bash " + OSTREL_SOURCE_DIR
                             + "/tools/nnue/train.sh 2 2 " + data + " --batch 256 --out ";
    std::string first;
    for (const char* name : {"a", "b"}) {
        const std::string net = dir + "/" + name + ".nnue";
        const ToolRun run = runProgram("env", script + net);
        ASSERT_EQ(run.status, 0) << run.out;
        std::string header;
        EXPECT_EQ(readLog(dir + "/" + name + ".csv", header).size(), 2u);
        if (first.empty()) first = readFile(net);
        else EXPECT_TRUE(readFile(net) == first);
    }
    EXPECT_FALSE(first.empty());
}
