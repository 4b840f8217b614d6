// The self-play generator: its records laid out byte for byte as docs/nnue.md says, the book
// lines it reads (SAN, coordinates, FENs), and the program itself: every record of a small run a
// legal quiet position whose side to move is the one that moves next in its game, one result a
// game, no position twice; the same arguments give the same file, and the same positions at any
// number of threads; a signal keeps the finished games; a file that cannot be written leaves
// nothing behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "movegen/legal.h"
#include "nnue/openings.h"
#include "nnue/records.h"
#include "support/positions.h"
#include "support/tool_run.h"
#include "tuning/training.h"

namespace {

// A record read from the file's bytes as docs/nnue.md lays them out, without the project's reader.
struct Raw {
    uint64_t occupied;
    std::vector<int> codes;  // one a man, from a1 up
    int score, result, side;
    uint32_t game;
    std::string placement;  // the men and the side to move: equal for equal positions
};

uint64_t little(const unsigned char* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value |= uint64_t(at[i]) << (8 * i);
    return value;
}

std::vector<Raw> readRaw(const std::string& file) {
    std::vector<Raw> records;
    for (size_t at = 0; at + RecordBytes <= file.size(); at += RecordBytes) {
        const auto* b = reinterpret_cast<const unsigned char*>(file.data() + at);
        Raw r;
        r.occupied = little(b, 8);
        for (int i = 0; i < __builtin_popcountll(r.occupied); i++)
            r.codes.push_back((b[8 + i / 2] >> (i & 1 ? 4 : 0)) & 15);
        r.score = int16_t(little(b + 24, 2));
        r.result = b[26];
        r.side = b[27];
        r.game = uint32_t(little(b + 28, 4));
        r.placement = file.substr(at, 24) + char(r.side);
        records.push_back(r);
    }
    return records;
}

// The record's FEN (castling and en passant "-"), or "" when a code is no man.
std::string fenOf(const Raw& r) {
    char board[64] = {};
    int i = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (!(r.occupied >> sq & 1)) continue;
        const int code = r.codes[size_t(i++)], kind = code & 7;
        if (kind < 1 || kind > 6) return "";
        board[sq] = (code & 8 ? "-pnbrqk" : "-PNBRQK")[kind];
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const char c = board[rank * 8 + file];
            if (!c) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen + (r.side ? " b - -" : " w - -");
}

class DatagenTool : public ToolTest {
protected:
    DatagenTool() : ToolTest("datagen") {}

    ToolRun run(const std::string& args) { return runProgram(tool, args); }

    // The number after word in the summary line that starts with it.
    static long long figure(const std::string& out, const std::string& word) {
        for (const std::string& line : linesOf(out))
            if (line.rfind(word + " ", 0) == 0) return std::stoll(line.substr(word.size() + 1));
        ADD_FAILURE() << "no line \"" << word << " N\" in\n" << out;
        return -1;
    }

    bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
};

}  // namespace

// The record's bytes, field by field: a man's code in the right half of the right byte, the
// score, result, side and game little-endian at their offsets. The castling rights and the
// en-passant square, which the record does not keep, do not enter its key.
TEST(DatagenRecords, BytesAsTheFormatLaysThemOut) {
    const Position pos = fenPosition("r3k2r/8/8/8/4Pp2/8/8/R3K2R b KQkq e3 0 1");
    const TrainingRecord record = makeRecord(pos, -5, WhiteWon, 0x01020304);
    uint8_t bytes[RecordBytes];
    encodeRecord(record, bytes);
    // clang-format off
    const uint8_t expected[RecordBytes] = {
        0x91, 0, 0, 0x30, 0, 0, 0, 0x91,                   // a1 e1 h1, e4 f4, a8 e8 h8
        0x64, 0x14, 0xC9, 0xCE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // R K, R P, p r, k r
        0xFB, 0xFF, 2, 1, 0x04, 0x03, 0x02, 0x01};         // -5, white won, black to move, game
    // clang-format on
    EXPECT_EQ(std::memcmp(bytes, expected, RecordBytes), 0);
    const TrainingRecord back = decodeRecord(bytes);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);

    Position unpacked;
    recordPosition(record, unpacked);
    EXPECT_EQ(std::memcmp(unpacked.pieces, pos.pieces, sizeof pos.pieces), 0);
    EXPECT_EQ(sideToMove(unpacked), Black);

    const Position plain = fenPosition("r3k2r/8/8/8/4Pp2/8/8/R3K2R b - - 7 30");
    const Position white = fenPosition("r3k2r/8/8/8/4Pp2/8/8/R3K2R w - - 0 1");
    EXPECT_EQ(recordKey(makeRecord(plain, 30, Drawn, 9)), recordKey(record));
    EXPECT_NE(recordKey(makeRecord(white, -5, WhiteWon, 0x01020304)), recordKey(record));
}

// Book lines as match.mjs's book writes them, each played out and compared with the position
// stockfish gives for the same moves; and the lines refused or skipped.
TEST(DatagenBook, LinesOfMovesAndFens) {
    const struct {
        const char* text;
        BookLineKind kind;
        const char* fen;  // the position after the moves; for Bad, words of the reason
    } cases[] = {
        {"e4 e5 Nf3 Nc6 Bb5 a6 ; Ruy Lopez, Morphy Defence", BookLineKind::Line,
         "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w"},
        {"1. e4 c5 2. Nf3 d6 3.d4 cxd4", BookLineKind::Line,
         "rnbqkbnr/pp2pppp/3p4/8/3pP3/5N2/PPP2PPP/RNBQKB1R w"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 O-O g8f6", BookLineKind::Line,
         "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w"},
        {"Nf3 d5 Nc3 d4 Nb5 e5 Nbxd4 exd4", BookLineKind::Line,
         "rnbqkbnr/ppp2ppp/8/8/3p4/5N2/PPPPPPPP/R1BQKB1R w"},
        // En passant, a capture that promotes, and a check.
        {"d4 e5 dxe5 f5 exf6 Nh6 fxg7 Bd6 gxh8=Q+ Bf8", BookLineKind::Line,
         "rnbqkb1Q/pppp3p/7n/8/8/8/PPP1PPPP/RNBQKBNR w"},
        {"  4k3/8/8/8/8/8/8/4K2R w K - 0 1 ; a rook up", BookLineKind::Line, "4k3/8/8/8/8/8/8/4K2R w"},
        {"Nf3 d5 Nc3 d4 Nb5 e5 Nxd4", BookLineKind::Bad, "\"Nxd4\" is no legal move"},  // two knights
        {"e4 e4", BookLineKind::Bad, "\"e4\" is no legal move"},
        {"e4 d5 d5", BookLineKind::Bad, "\"d5\" is no legal move"},  // exd5 must name its file
        {"8/8/8/8/8/8/8/8 w - -", BookLineKind::Bad, "the FEN is refused"},
        {"; a name alone", BookLineKind::Skip, ""},
        {"# e4 e5", BookLineKind::Skip, ""},
        {" \t", BookLineKind::Skip, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BookLine line;
        std::string why;
        ASSERT_EQ(readBookLine(c.text, line, why), c.kind) << why;
        if (c.kind == BookLineKind::Bad) {
            EXPECT_NE(why.find(c.fen), std::string::npos) << why;
        }
        if (c.kind != BookLineKind::Line) continue;
        Position at[2] = {line.start, {}};
        for (int i = 0; i < line.count; i++) makeMove(at[i & 1], at[(i + 1) & 1], line.moves[i]);
        char fen[FenBufferSize];
        writeFen(at[line.count & 1], fen);
        EXPECT_EQ(std::string(fen), std::string(c.fen) + " - -");
    }

    // Promotions, castling and a rank that tells two rooks apart.
    const struct {
        const char* fen;
        const char* word;
        const char* move;  // "" when the word names no single legal move
    } moves[] = {
        {"7k/P7/8/8/8/8/8/K7 w - -", "a8=N", "a7a8n"},
        {"7k/P7/8/8/8/8/8/K7 w - -", "a8Q", "a7a8q"},
        {"7k/P7/8/8/8/8/8/K7 w - -", "a8", ""},
        {"7k/P7/8/8/8/8/8/K7 w - -", "a7a8r", "a7a8r"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "O-O-O", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "0-0", "e8g8"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - -", "R1a3", "a1a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - -", "R5a3", "a5a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - -", "Ra3", ""},
    };
    for (const auto& c : moves) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.word);
        Move move = 0;
        const bool read = readBookMove(fenPosition(c.fen), c.word, move);
        char text[6] = "";
        if (read) moveText(move, text);
        EXPECT_EQ(std::string(text), c.move);
    }
}

// Every record of a small run on two threads: a position the FEN reader takes (one king a side,
// no pawn on a back rank, the side not to move not in check), not in check itself, a score
// within the written limit, one result a game and games in order; most records one ply after
// the one before them, the side to move changed; no position twice; the counts the summary
// gives are the file's.
TEST_F(DatagenTool, ASmallRunWritesLegalQuietPositions) {
    const std::string out = dir + "/run.bin";
    const ToolRun r = run("--out " + out + " --threads 2 --games 6 --nodes 300");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string file = readFile(out);
    ASSERT_EQ(file.size() % RecordBytes, 0u);
    EXPECT_EQ((long long)(file.size() / RecordBytes), figure(r.out, "positions"));
    EXPECT_EQ(figure(r.out, "games"), 6);
    EXPECT_FALSE(exists(out + ".partial"));

    const std::vector<Raw> records = readRaw(file);
    ASSERT_GT(records.size(), 100u);
    std::set<std::string> placements;
    std::map<uint32_t, int> results;
    int pairs = 0, linked = 0;
    for (size_t i = 0; i < records.size(); i++) {
        const Raw& rec = records[i];
        const std::string fen = fenOf(rec);
        SCOPED_TRACE(fen);
        Position pos;
        ASSERT_EQ(readFen(pos, fen.c_str()), 0);
        EXPECT_EQ(pos.incheck, 0);
        Position read;
        recordPosition(decodeRecord(reinterpret_cast<const uint8_t*>(file.data() + i * RecordBytes)), read);
        EXPECT_EQ(std::memcmp(read.pieces, pos.pieces, sizeof pos.pieces), 0);
        EXPECT_LE(std::abs(rec.score), 3000);
        EXPECT_LE(rec.result, 2);
        EXPECT_LT(rec.game, 6u);
        EXPECT_TRUE(placements.insert(rec.placement).second) << "twice";
        if (!results.count(rec.game)) results[rec.game] = rec.result;
        EXPECT_EQ(results[rec.game], rec.result);
        if (i == 0 || records[i - 1].game != rec.game) {
            if (i) {
                EXPECT_GT(rec.game, records[i - 1].game);
            }
            continue;
        }
        // Most records follow the one before them by a ply: a legal move of its side to move
        // gives their men, and the side to move changes. (Two plies and more apart, a single
        // move can give them too: a king that went and came back.)
        Position before;
        ASSERT_EQ(readFen(before, fenOf(records[i - 1]).c_str()), 0);
        pairs++;
        bool follows = false;
        forEachLegalMove(before, [&](Move, const Position& child) {
            follows |= std::memcmp(child.pieces, pos.pieces, sizeof pos.pieces) == 0;
        });
        linked += follows && rec.side != records[i - 1].side;
    }
    EXPECT_GT(linked, pairs / 2) << pairs;

    // The file's games by result, against the summary's (a game may have left no position).
    long long games = 0, byResult[3] = {};
    for (const std::string& line : linesOf(r.out))
        std::sscanf(line.c_str(), "games %lld: white won %lld, drawn %lld, black won %lld", &games,
                    &byResult[WhiteWon], &byResult[Drawn], &byResult[BlackWon]);
    EXPECT_EQ(byResult[0] + byResult[1] + byResult[2], 6);
    long long inFile[3] = {};
    for (const auto& [game, result] : results) inFile[result]++;
    for (int result : {BlackWon, Drawn, WhiteWon}) EXPECT_LE(inFile[result], byResult[result]) << result;
}

// One thread twice: the same file. Three threads: the same positions (each game depends on its
// opening alone), in another order. Another deal: other games; the network: other games again.
TEST_F(DatagenTool, TheSameArgumentsGiveTheSameFile) {
    const std::string book = writeFile("book.txt",
                                       "# three openings\n"
                                       "e4 e5 Nf3 Nc6 ; Open Game\n"
                                       "d2d4 d7d5 c2c4\n"
                                       "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1 ; pawns\n");
    const std::string args = " --games 5 --nodes 300 --random-plies 4 --book " + book;
    const auto output = [&](const std::string& name, const std::string& more) {
        const ToolRun r = run("--out " + dir + "/" + name + args + more);
        EXPECT_EQ(r.status, 0) << r.out;
        return readFile(dir + "/" + name);
    };
    const std::string first = output("a.bin", " --deal 7");
    ASSERT_GT(first.size(), 50u * RecordBytes);
    EXPECT_EQ(output("b.bin", " --deal 7"), first);

    const auto placements = [](const std::string& file) {
        std::multiset<std::string> set;
        for (const Raw& r : readRaw(file)) set.insert(r.placement);
        return set;
    };
    EXPECT_EQ(placements(output("c.bin", " --deal 7 --threads 3")), placements(first));
    EXPECT_NE(placements(output("d.bin", " --deal 8")), placements(first));

    // The network's searches: as repeatable, and other games than the hand-written evaluation's.
    const std::string network = output("e.bin", " --deal 7 --network built-in");
    ASSERT_GT(network.size(), 50u * RecordBytes);
    EXPECT_EQ(output("f.bin", " --deal 7 --network built-in"), network);
    EXPECT_NE(network, first);
}

// SIGINT or SIGTERM in the middle of a run: status 0, the games being played dropped and every
// finished one in the file, whose size the summary gives.
TEST_F(DatagenTool, ASignalKeepsTheFinishedGames) {
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        const std::string out = dir + "/" + signal + ".bin";
        const ToolRun r =
            runProgram("bash", "-c '" + tool + " --out " + out + " --threads 2 --nodes 300 & sleep 0.7; kill -"
                                   + signal + " $!; wait $!'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("interrupted"), std::string::npos) << r.out;
        const std::string file = readFile(out);
        EXPECT_EQ(file.size() % RecordBytes, 0u);
        EXPECT_EQ((long long)(file.size() / RecordBytes), figure(r.out, "positions"));
        EXPECT_FALSE(exists(out + ".partial"));
        const std::vector<Raw> records = readRaw(file);
        if (!records.empty()) {
            EXPECT_LE((long long)records.back().game + 1, figure(r.out, "games"));
        }
    }
}

// A folder that does not exist, and a disk that fills (a file-size limit): status 1, a message,
// and neither the file nor the temporary one. Arguments that do not read: status 2 before any
// game.
TEST_F(DatagenTool, WhatCannotBeWrittenLeavesNothing) {
    const std::string missing = dir + "/no/such/folder/x.bin";
    ToolRun r = run("--out " + missing + " --games 2 --nodes 200");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("datagen: cannot write"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(missing));
    EXPECT_FALSE(exists(missing + ".partial"));

    const std::string full = dir + "/full.bin";
    r = runProgram("bash", "-c \"trap '' XFSZ; ulimit -f 1; exec " + tool + " --out " + full
                               + " --games 20 --nodes 200\"");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("datagen: cannot write " + full + ".partial"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(full));
    EXPECT_FALSE(exists(full + ".partial"));

    const std::string bad = writeFile("bad.txt", "e4 e5\n\nNf3 e5 Ne6\n");
    const std::string out = dir + "/never.bin";
    const struct {
        std::string args, message;
    } cases[] = {
        {"--games 2", "usage: datagen"},
        {"--out " + out + " --games", "usage: datagen"},
        {"--out " + out + " --frobnicate 2", "usage: datagen"},
        {"--out " + out + " --nodes 0", "--nodes 0 is out of range"},
        {"--out " + out + " --threads two", "--threads two is out of range"},
        {"--out " + out + " --random-plies 101", "--random-plies 101 is out of range"},
        {"--out " + out + " --book " + dir + "/none.txt", "cannot read " + dir + "/none.txt"},
        {"--out " + out + " --book " + bad, bad + ":3: \"Ne6\" is no legal move"},
        {"--out " + out + " --personality " + dir + "/none.txt", "cannot read the personality file"},
        {"--out " + out + " --network " + dir + "/none.nnue",
         "the network " + dir + "/none.nnue is refused: no such file"},
        {"--out " + out + " --network " + bad, "the network " + bad + " is refused: shorter than a network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        r = run(c.args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_FALSE(exists(out));
    }
}
