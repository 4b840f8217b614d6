// What a GUI sees: whole dialogues with the real engine, each a list of input lines and the
// replies they must give. Search output is left out of the comparison except for its bestmove,
// which must be a legal move of the position the GUI set (or 0000 where there is none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/version.h"
#include "movegen/textmove.h"
#include "support/engine_process.h"
#include "support/positions.h"

namespace {

const std::string Banner = std::string("Ostrel version ") + VersionText + "\n";

const char* const AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const char* const AfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";

// An expected reply: the exact line, or "bestmove in FEN" for a bestmove line whose move (and
// ponder move, when given) is legal in FEN.
std::string bestIn(const char* fen) { return std::string("bestmove in ") + fen; }

bool isSearchOutput(const std::string& line) {
    return line.rfind("info depth", 0) == 0 || line.rfind("info currmove", 0) == 0;
}

// The bestmove line is legal in fen: its move, and its ponder move after it.
void expectLegalBestMove(const std::string& line, const std::string& fen, const std::string& where) {
    char best[16] = "", word[16] = "", ponder[16] = "";
    const int fields = std::sscanf(line.c_str(), "bestmove %15s %15s %15s", best, word, ponder);
    ASSERT_GE(fields, 1) << where << ": " << line;
    Position pos = fenPosition(fen.c_str()), child, grandchild;
    ASSERT_TRUE(playTextMove(pos, child, best)) << where << ": " << line;
    if (fields == 3) {
        EXPECT_TRUE(playTextMove(child, grandchild, ponder)) << where << ": " << line;
    }
}

// A line a UCI client reads as a reply: its first word is one of the protocol's reply words.
// Only the commands for a person at the terminal (d, eval, bench, go perft, help) write others.
bool startsWithReplyWord(const std::string& line) {
    const std::string word = line.substr(0, line.find(' '));
    for (const char* reply : {"id", "uciok", "readyok", "bestmove", "info", "option"})
        if (word == reply) return true;
    return false;
}

struct Dialogue {
    const char* what;
    std::vector<std::string> input;    // "quit" is sent after them
    std::vector<std::string> replies;  // every line on standard output but the search's info lines
    std::string diagnostics;           // standard error after the banner
};

void play(const Dialogue& d) {
    SCOPED_TRACE(d.what);
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    for (const std::string& line : d.input) ASSERT_TRUE(engine.sendLine(line));
    ASSERT_TRUE(engine.sendLine("quit"));
    std::vector<std::string> replies;
    for (std::string line; engine.readLine(line, 20000);) {
        EXPECT_TRUE(startsWithReplyWord(line)) << line;
        if (!isSearchOutput(line)) replies.push_back(line);
    }
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(replies.size(), d.replies.size()) << ::testing::PrintToString(replies);
    for (size_t i = 0; i < replies.size(); i++) {
        const std::string& want = d.replies[i];
        if (want.rfind("bestmove in ", 0) == 0) expectLegalBestMove(replies[i], want.substr(12), d.what);
        else EXPECT_EQ(replies[i], want);
    }
    EXPECT_EQ(engine.errorText(), Banner + d.diagnostics);
}

const std::string NoPosition = "info string no valid position: the last position command was refused";

}  // namespace

// A position sent before the first isready survives it; the first isready alone sets up the
// start position.
TEST(Dialogue, IsReadyKeepsAPositionSentBeforeIt) {
    const Dialogue dialogues[] = {
        {"position, isready, go (once answered g1f3 for black)",
         {"position startpos moves e2e4", "isready", "go depth 3"},
         {"info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -", "readyok", bestIn(AfterE4)},
         ""},
        {"isready first", {"isready", "go depth 2"}, {"readyok", bestIn(StartFen)}, ""},
        {"go before anything", {"go depth 2"}, {bestIn(StartFen)}, ""},
    };
    for (const Dialogue& d : dialogues) play(d);
}

// A refused position is refused whole: one line says why, and until a valid position arrives go
// answers 0000 at once (stop, ponderhit and isready still work).
TEST(Dialogue, RefusedPositionsLeaveNothingToSearch) {
    const Dialogue dialogues[] = {
        {"a FEN without kings after a game (once answered g1f3)",
         {"position startpos moves e2e4 e7e5", "position fen 8/8/8/8/8/8/8/8 w - -", "go depth 3"},
         {"info string fen = rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -",
          "info string invalid fen: not one king per side", NoPosition, "bestmove 0000"},
         ""},
        {"an unplayable word in the moves",
         {"position startpos moves e2e4 e2e4 d7d5", "go depth 2"},
         {"info string position refused: move 2, e2e4, is not a legal move there", NoPosition, "bestmove 0000"},
         ""},
        {"a move that leaves the own king attacked",
         {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - - moves e1d2", "go depth 2"},
         {"info string position refused: move 1, e1d2, is not a legal move there", NoPosition, "bestmove 0000"},
         ""},
        {"go infinite and go ponder answer at once; stop, ponderhit and isready go on working",
         {"position startpos moves xyz", "go infinite", "stop", "go ponder wtime 1000 btime 1000", "ponderhit",
          "isready"},
         {"info string position refused: move 1, xyz, is not a legal move there", NoPosition, "bestmove 0000",
          NoPosition, "bestmove 0000", "readyok"},
         ""},
        {"a valid position ends it",
         {"position fen 8/8/8/8/8/8/8/8 w - -", "position startpos moves e2e4 e7e5", "go depth 2"},
         {"info string invalid fen: not one king per side",
          "info string fen = rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - -", bestIn(AfterE4E5)},
         ""},
    };
    for (const Dialogue& d : dialogues) play(d);
}

// No input ends the engine but quit and the end of input: the two inputs that once ended it are
// refused like any other bad position, with their diagnostics on standard error.
TEST(Dialogue, BadPositionCommandsAreRefusedNotFatal) {
    const std::string longPlacement = "4k3/8/8/8/8/8/8/4K3" + std::string(240, '/');
    const Dialogue dialogues[] = {
        {"side to move x",
         {"position fen 4k3/8/8/8/8/8/8/4K3 x - -", "go depth 1", "isready"},
         {"info string invalid fen: side to move is neither w nor b", NoPosition, "bestmove 0000", "readyok"},
         "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3 x - -\"\n"},
        {"no side to move",
         {"position fen 4k3/8/8/8/8/8/8/4K3 moves e1e2", "isready"},
         {"info string invalid fen: side to move is neither w nor b", "readyok"},
         "Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3\"\n"},
        {"the side to move cut off with a text longer than 254 characters",
         {"position fen " + longPlacement + " w - -", "isready"},
         {"info string invalid fen: side to move is neither w nor b", "readyok"},
         "Error in ctm for fen \"" + longPlacement.substr(0, 254) + "\"\n"},
        {"neither startpos nor fen",
         {"position foo", "position", "position FEN 4k3/8/8/8/8/8/8/4K3 w - -", "go depth 1"},
         {"info string position refused: neither startpos nor fen",
          "info string position refused: neither startpos nor fen",
          "info string position refused: neither startpos nor fen", NoPosition, "bestmove 0000"},
         "Error here!\nError here!\nError here!\n"},
    };
    for (const Dialogue& d : dialogues) play(d);
}

// Input that was once read as something else is refused whole, with one line saying why: a move
// without "moves" (once dropped), a placement that is not eight ranks of eight squares (once
// read as another position), a line too long to read (once cut, its rest run as a command: here
// a "quit" past the limit that ended the engine).
TEST(Dialogue, MalformedInputIsRefusedWhole) {
    const std::string badPlacement =
        "info string invalid fen: placement is not eight ranks of eight squares of known letters";
    const std::string tooLong = "info string input line longer than 131071 characters refused";
    const std::string longest = "isready" + std::string(131071 - 7, ' ');
    const Dialogue dialogues[] = {
        {"a move without moves",
         {"position startpos e2e4", "go depth 1"},
         {"info string position refused: e2e4 where moves or the end should be", NoPosition, "bestmove 0000"},
         ""},
        {"a word after the counters",
         {"position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 e1e2",
          "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2"},
         {"info string position refused: e1e2 where moves or the end should be",
          "info string fen = 4k3/8/8/8/8/8/4K3/8 b - -"},
         ""},
        {"placements of the wrong shape",
         {"position fen 0/8/8/8/8/8/8/K6k w - -", "position fen 4k3/8/8/8/8/8/8/4xK2 w - -",
          "position fen 4k3/8/8/8/8/8/8/4K3/8 w - -", "go depth 1"},
         {badPlacement, badPlacement, badPlacement, NoPosition, "bestmove 0000"},
         ""},
        {"a line one character too long, with a quit past the limit",
         {"position startpos moves e2e4" + std::string(131071, ' ') + " quit", "isready", "go depth 1"},
         {tooLong, "readyok", bestIn(StartFen)},
         ""},
        {"a position cut short by the limit",
         {"position startpos moves e2e4", "position startpos" + std::string(131071 - 17, ' ') + " moves d2d4",
          "go depth 1"},
         {"info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -", tooLong, bestIn(AfterE4)},
         ""},
        {"the longest line is read", {longest}, {"readyok"}, ""},
    };
    for (const Dialogue& d : dialogues) play(d);
}

// "position fen" without a text is the start position, as an empty FEN text is.
TEST(Dialogue, PositionFenWithoutTextIsTheStartPosition) {
    const Dialogue d = {
        "position fen",
        {"position fen", "position fen moves e2e4", "go depth 2"},
        {"info string fen = rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -",
         "info string fen = rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -", bestIn(AfterE4)},
        "",
    };
    play(d);
}

// A Hash value that is no number keeps the table (it once turned it off).
TEST(Dialogue, HashValueThatIsNoNumberKeepsTheTable) {
    const Dialogue d = {
        "setoption name Hash value abc",
        {"setoption name Hash value abc", "setoption name Hash value", "setoption name Hash value 8x"},
        {"info string Hash value \"abc\" is not a number; the table is kept",
         "info string Hash value \"\" is not a number; the table is kept",
         "info string Hash table size is now 8 meg"},
        "",
    };
    play(d);
}

// No info line says "time 0" (a GUI may drop such a line): a mate found at depth 1 shows.
TEST(Dialogue, InfoLinesNeverSayTimeZero) {
    EngineProcess engine;
    engine.sendLine("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    engine.sendLine("go depth 3");
    std::vector<std::string> lines;
    std::string best;
    ASSERT_TRUE(engine.waitForLine("bestmove", &best, 20000, &lines));
    EXPECT_EQ(best, "bestmove d1d8");
    int full = 0;
    for (const std::string& line : lines) {
        int depth = 0, ms = -1;
        if (std::sscanf(line.c_str(), "info depth %d time %d", &depth, &ms) != 2) continue;
        full++;
        EXPECT_GE(ms, 1) << line;
    }
    EXPECT_GE(full, 1);
    EXPECT_NE(lines.back().find("score mate 1"), std::string::npos) << lines.back();
}

// The longest legal game (11898 plies) fits one input line and the game history; one ply more
// is refused.
TEST(Dialogue, TheLongestGameFitsWhole) {
    // Knights out and back: the position after every fourth ply is the start position again.
    std::string moves;
    const char* const round[4] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    for (int ply = 0; ply < 11898; ply++) moves += round[ply % 4];
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.sendLine("position startpos moves" + moves);
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    // 11898 = 4 x 2974 + 2: both knights are out.
    EXPECT_EQ(line, "info string fen = rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w - -");
    engine.sendLine("go depth 1");
    ASSERT_TRUE(engine.waitForLine("bestmove", &line));
    expectLegalBestMove(line, "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", "longest game");
    engine.sendLine("position startpos moves" + moves + round[11898 % 4]);
    ASSERT_TRUE(engine.readLine(line));
    EXPECT_EQ(line, "info string position refused: more than 11898 moves");
}

// Every line the engine writes to a GUI starts with a reply word, whatever the GUI sends: a long
// stream of commands, well-formed and mangled, with searches of every kind stopped at random
// (the commands for a person at the terminal left out: their text is no reply, and is asked for).
TEST(Dialogue, EveryLineStartsWithAReplyWord) {
    const std::vector<std::string> commands = {
        "uci",
        "isready",
        "ucinewgame",
        "position startpos",
        "position startpos moves e2e4 e7e5 g1f3",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 moves e1g1",
        "position fen 8/8/8/8/8/8/8/8 w - -",
        "position startpos moves e2e5",
        "position fen 7k/8/8/8/8/8/8/K7 b - - 99 80",
        "go depth 3",
        "go movetime 20",
        "go wtime 300 btime 300 winc 10 binc 10",
        "go nodes 2000",
        "go mate 2",
        "go infinite",
        "go ponder wtime 1000 btime 1000",
        "go searchmoves e2e4 d2d4 depth 2",
        "stop",
        "stop",
        "ponderhit",
        "setoption name Hash value 2",
        "setoption name MultiPV value 3",
        "setoption name Threads value 2",
        "setoption name Ponder value true",
        "setoption name UCI_LimitStrength value true",
        "setoption name UCI_Elo value 1500",
        "setoption name Clear Hash",
        "setoption name Move Overhead value 10",
        "setoption name personalityFile value /nonexistent/file.txt",
        "setoption name Nonsense value 1",
        "",
        "   ",
        "xyzzy",
        "go",
        "position",
        "setoption",
        "isready extra words"};
    uint64_t seed = 0x2545F4914F6CDD1DULL;
    const auto next = [&seed](uint64_t n) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed % n;
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz -/_";
    std::string stream;
    for (int i = 0; i < 1500; i++) {
        std::string line = commands[next(commands.size())];
        // Mangled: letters dropped or changed, never digits added (no search or table may grow
        // past what a test can wait for).
        for (uint64_t m = next(4) == 0 ? 1 + next(3) : 0; m > 0 && !line.empty(); m--) {
            const size_t at = next(line.size());
            if (next(2)) line.erase(at, 1);
            else line[at] = letters[next(letters.size())];
        }
        stream += line + "\n";
        if (next(3) == 0) stream += "stop\n";
    }
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.sendRaw(stream + "stop\nisready\n"));
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.waitForLine("readyok", nullptr, 120000, &lines)) << lines.size() << " lines";
    // The readyok at the end may be one answered while the last search ran: its bestmove follows.
    ASSERT_TRUE(engine.sendLine("stop"));
    engine.closeInput();
    for (std::string line; engine.readLine(line, 20000);) lines.push_back(line);
    int status = -1;
    ASSERT_TRUE(engine.waitExit(status));
    EXPECT_EQ(status, 0);
    EXPECT_GT(lines.size(), 500u);
    for (const std::string& line : lines) EXPECT_TRUE(startsWithReplyWord(line)) << line;
}
