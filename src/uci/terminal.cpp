/*
 * Answers the commands typed by a person: the board, the evaluation, the bench, perft and the help
 * text. The command loop in uci/uci.cpp drops these while a search runs, so the code here reads
 * the game, the evaluation tables and the search rules without locking. What needs a position asks
 * gamePositionReady first, which sets up the start position if none was given and replies itself
 * when the last one was refused. The longer replies are produced by writers elsewhere, which hand
 * back finished lines through replyLine.
 */
#include "uci/terminal.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/check.h"
#include "board/display.h"
#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/network.h"
#include "eval/trace_text.h"
#include "frame/log.h"
#include "frame/output.h"
#include "movegen/perft.h"
#include "platform/platform.h"
#include "search/bench.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace {

// Has the signature the line writers expect and adds the line end they leave out. The text goes
// through "%s", so a percent sign in it is not taken for a format.
void replyLine(const char* line) { sendLine("%s\n", line); }

// The network's evaluation of pos from its men, as the search would give it, side to move's view.
int networkScore(const Engine& e, const Position& pos) {
    static_assert(alignof(Accumulator) <= 64);
    Accumulator* acc = new Accumulator();
    // The accumulator is filled afresh from pos, since no search has kept one up to date for it.
    refreshAccumulator(e.network, pos, *acc);
    const int score = networkEvaluation(e.network, *acc, sideToMove(pos), popcount(occupancy(pos)));
    delete acc;
    return score;
}

// The deepest perft the command counts, as the perft tool: far more than anybody waits for.
constexpr int MaxPerftDepth = 20;

// A perft depth: a whole number from 1 to MaxPerftDepth, else 0.
int perftDepthOf(const char* text) {
    if (!text) return 0;
    char* end = nullptr;
    const long depth = std::strtol(text, &end, 10);
    // "5" gives 5; "5x" leaves end on the x, a word without digits leaves end at text, and both
    // give 0. A number too big for long comes back as its limit and fails the range test.
    return end != text && !*end && depth >= 1 && depth <= MaxPerftDepth ? int(depth) : 0;
}

}  // namespace

void commandDisplay(Engine& e) {
    if (!gamePositionReady(e)) return;
    const Position& pos = gamePosition(e);
    writeBoard(pos, replyLine);
    char fen[FullFenBufferSize];
    writeFullFen(pos, fen);
    // Each checker takes three characters, such as " e4", so sixteen of them and the closing 0
    // fit.
    char checkers[3 * 16 + 8] = "";
    int used = 0;
    for (Bitboard b = checkersOf(pos); b;) {
        const int sq = popLowest(b);
        used += std::snprintf(checkers + used, sizeof checkers - size_t(used), " %c%c", 'a' + fileOf(sq),
                              '1' + rankOf(sq));
    }
    sendLine("\n");
    sendLine("Fen: %s\n", fen);
    sendLine("Key: %016" PRIX64 "\n", pos.key);
    // The blank belongs to each entry, hence also to " none".
    sendLine("Checkers:%s\n", used ? checkers : " none");
    if (e.options.useNetwork) {
        sendLine("Evaluation: %d by the network, %d by the hand-written evaluation\n", networkScore(e, pos),
                 evaluate(pos, e.eval));
    }
}

void commandEval(Engine& e) {
    if (!gamePositionReady(e)) return;
    const Position& pos = gamePosition(e);
    writeEvalTrace(pos, e.eval, e.personality, replyLine);
    if (e.options.useNetwork) sendLine("Network evaluation: %d (%s)\n", networkScore(e, pos), e.networkName);
}

void commandBench(Engine& e, int count, char** words) {
    int depth = BenchDepth;
    // words[1] is looked at only when there are exactly two words; "bench" alone keeps BenchDepth.
    if (count > 2 || (count == 2 && !readBenchDepth(words[1], depth))) {
        sendLine("info string bench takes a depth from 1 to %d (default %d)\n", MaxBenchDepth, BenchDepth);
        return;
    }
    writeLog("bench %d\n", depth);
    if (writeBench(e.eval, searchNetwork(e), depth, replyLine, &e.search) == 0)
        sendLine("info string the bench could not be run: no memory\n");
}

void commandPerft(Engine& e, const char* depthText) {
    // The depth is checked before the position, so a mistyped command does not set up a game.
    const int depth = perftDepthOf(depthText);
    if (depth == 0) {
        sendLine("info string go perft takes a depth from 1 to %d\n", MaxPerftDepth);
        return;
    }
    if (!gamePositionReady(e)) return;
    const double start = readClock(0);
    const uint64_t total = perftDivide(gamePosition(e), depth, replyLine);
    const double elapsed = readClock(0) - start;
    // A count too quick for the clock shows 0 instead of dividing by zero.
    sendLine("Nodes/second: %" PRIu64 "\n", elapsed > 0 ? uint64_t(double(total) / elapsed) : uint64_t(0));
}

void commandHelp() {
    // The null entry is no end mark: it holds the place where the loop below writes the option
    // table's own help, so options are not listed here. A new command does need its line here.
    static const char* const Lines[] = {
        "Ostrel, a UCI chess engine. The commands it carries out, one per line:",
        "  uci                 its name and options, then uciok",
        "  isready             readyok",
        "  ucinewgame          accepted; position sets everything",
        "  position startpos | fen FEN [moves M1 M2 ...]",
        "                      the game to search, from the start or a FEN, and moves in coordinates",
        "  go [wtime MS] [btime MS] [winc MS] [binc MS] [movestogo N] [movetime MS] [depth N]",
        "     [nodes N] [mate N] [searchmoves M1 M2 ...] [infinite] [ponder]",
        "                      searches the game position, ends with bestmove",
        "  stop                ends the search: bestmove now",
        "  ponderhit           the move pondered on was played: the clock runs",
        "  setoption name NAME [value VALUE]",
        "                      sets an option (the name in any case); the options:",
        nullptr,
        "  quit                ends the engine",
        "For a person at the terminal (between searches only):",
        "  d                   the board, its full FEN, its key and the men giving check",
        "  eval                the evaluation of the game position, term by term",
        "  go perft N          the legal move sequences of N plies, per root move and in all",
        "  bench [DEPTH]       the bench: fixed positions searched DEPTH iterations, nodes and speed",
        "  help                this text",
        "The tools (make install puts them beside the engine as ostrel-perft, ostrel-bench,",
        "ostrel-personality, ostrel-eval and ostrel-tune; a build folder holds them as perft, bench,",
        "personality, eval and tune). \"ostrel --help\" lists the command-line options.",
    };
    for (const char* line : Lines) {
        if (line) replyLine(line);
        else writeOptionHelp(replyLine);
    }
}
