// datagen: the network's training positions from self-play. Each thread plays its own games, one
// at a time, with a search worker and a transposition table of its own, at a fixed node count (or
// depth) a move, from openings dealt from the book (or the start position) and random plies; every
// quiet position of a finished game goes to the output file with the search's score and the
// game's result (docs/nnue.md, 32 bytes a position).
//
//   datagen --out FILE [--games N] [--positions N] [--threads N] [--nodes N | --depth N]
//           [--hash MB] [--book FILE] [--random-plies N] [--deal N] [--opening-limit CP]
//           [--max-plies N] [--win-score CP] [--win-plies N] [--draw-ply N] [--draw-score CP]
//           [--draw-plies N] [--dedup MB] [--personality FILE] [--network FILE]
//
// A game's searches start from an empty table and history, so a game depends on its opening
// alone and not on what its thread played before: the same arguments give the same games,
// whatever the number of threads (and at one thread the same file). The file takes whole games
// only, through a temporary file beside it that is renamed at the end: a run stopped by SIGINT or
// SIGTERM drops the games it was playing and keeps the others, and a run that fails leaves nothing.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/check.h"
#include "board/fen.h"
#include "board/move.h"
#include "eval/network.h"
#include "movegen/legal.h"
#include "nnue/openings.h"
#include "nnue/records.h"
#include "platform/platform.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/startup.h"
#include "search/think.h"
#include "search/tt.h"
#include "search/worker.h"
#include "tuning/training.h"
#include "uci/personality.h"

namespace {

constexpr int MaxRandomPlies = 100;
constexpr int MaxGamePlies = 1000;
// The game's positions: the start, the book's plies, the random ones and the game's own.
constexpr int GameRoom = MaxBookMoves + MaxRandomPlies + MaxGamePlies + 1;
// Scores beyond this are decided games (or mates) whatever the position looks like: nothing a
// network learns its evaluation from.
constexpr int RecordScoreLimit = 3000;
constexpr double ProgressSeconds = 5;
// Openings dropped one after another by one thread before the run gives up on the book.
constexpr int MaxDroppedInARow = 1000;

// ---- The search: everything datagen asks of the engine's search is in this block.

struct Searcher {
    Worker* worker;
    TransTable table;
    SearchControl control;
    const EvalTables* eval;  // the evaluation every thread searches with
    const Network* network;  // or, when not null, the network
};

bool openSearcher(Searcher& s, int hashMegabytes, const EvalTables& eval, const Network* network) {
    s.eval = &eval;
    s.network = network;
    s.worker = createWorker();
    s.table = allocate(hashMegabytes);
    s.control.silent = true;
    return s.worker && tablePresent(s.table);
}

void closeSearcher(Searcher& s) {
    destroyWorker(s.worker);
    release(s.table);
}

// The table and the history emptied before the next search, and the poll counter back at 0 (it
// decides at which node a node limit is seen): the game's searches owe nothing to earlier games.
void newGame(Searcher& s) { resetWorker(*s.worker); }

struct Searched {
    int score;  // the side to move's view
    Move move;
};

// Searches pos (whose parents stand behind it, for the repetitions) under limits, silently.
Searched searchPosition(Searcher& s, Position& pos, const SearchLimits& limits) {
    prepareControl(s.control, limits, &s.table, s.eval, {}, nullptr, 1, s.network);
    int score = think(*s.worker, s.control, pos);
    const Worker& w = *s.worker;
    // A node limit that ends the first iteration leaves no score of this search: think then
    // answers whatever its worker's last line held, an earlier position's. One iteration, whole.
    if (w.completedIteration == 0) {
        prepareControl(s.control, depthLimits(1), &s.table, s.eval, {}, nullptr, 1, s.network);
        score = think(*s.worker, s.control, pos);
    }
    return {score, w.reportedPv[0] ? w.reportedPv[0] : w.rootCount > 0 ? w.rootMoves[0].move : NullMove};
}

// ---- The run.

struct Options {
    const char* out = nullptr;
    uint64_t games = 0;      // 0: no limit
    uint64_t positions = 0;  // 0: no limit
    int threads = 1;
    int nodes = 0;  // 0 with depth 0: DefaultNodes
    int depth = 0;
    int hash = 4;
    const char* book = nullptr;
    int randomPlies = 8;
    uint64_t deal = 1;
    int openingLimit = 300;
    int maxPlies = 400;
    int winScore = 1000;
    int winPlies = 8;
    int drawPly = 80;
    int drawScore = 10;
    int drawPlies = 10;
    int dedup = 0;  // MB; 0: from the target
    const char* personality = nullptr;
    const char* network = nullptr;
};

constexpr int DefaultNodes = 5000;

int usage() {
    std::fprintf(
        stderr,
        "usage: datagen --out FILE [--games N] [--positions N] [--threads N] [--nodes N | --depth N]\n"
        "               [--hash MB] [--book FILE] [--random-plies N] [--deal N] [--opening-limit CP]\n"
        "               [--max-plies N] [--win-score CP] [--win-plies N] [--draw-ply N]\n"
        "               [--draw-score CP] [--draw-plies N] [--dedup MB] [--personality FILE]\n"
        "               [--network FILE]\n"
        "  --out FILE          the positions, 32 bytes each (docs/nnue.md), written whole at the end\n"
        "  --games N           stop after N games\n"
        "  --positions N       start no new game once N positions are written (without either: until\n"
        "                      SIGINT or SIGTERM, which keep every finished game)\n"
        "  --threads N         games played at once, each thread its own (default 1)\n"
        "  --nodes N           nodes a move (default %d); --depth N: iterations a move instead\n"
        "  --hash MB           transposition table of each thread (default 4)\n"
        "  --book FILE         openings, one a line: moves (SAN or coordinates) or a FEN, then \"; name\"\n"
        "                      (default: the start position)\n"
        "  --random-plies N    random legal plies after the book's (default 8, at most %d)\n"
        "  --deal N            the start of the openings' dice: the same deal, the same openings\n"
        "                      (default 1)\n"
        "  --opening-limit CP  drop an opening whose first search scores beyond +-CP (default 300)\n"
        "  --max-plies N       a game this long is drawn (default 400, at most %d)\n"
        "  --win-score CP      adjudicate a win once the score has been CP or more for one side\n"
        "  --win-plies N       for N plies in a row (defaults 1000 and 8; N 0: never)\n"
        "  --draw-ply N        adjudicate a draw from ply N (default 80) once the score has been\n"
        "  --draw-score CP     within CP of 0 (default 10)\n"
        "  --draw-plies N      for N plies in a row (default 10; 0: never)\n"
        "  --dedup MB          the table of written positions that drops repeats (default: room for\n"
        "                      the target, at most 1024)\n"
        "  --personality FILE  evaluation parameters for the searches\n"
        "  --network FILE      the searches evaluate with this network, as the engine's Use NNUE and\n"
        "                      EvalFile make it (FILE built-in: the network built into the engine)\n",
        DefaultNodes, MaxRandomPlies, MaxGamePlies);
    return 2;
}

bool readNumber(const char* text, uint64_t low, uint64_t high, uint64_t& value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (*end || errno || v < low || v > high) return false;
    value = v;
    return true;
}

template <typename T>
bool readNumber(const char* text, uint64_t low, uint64_t high, T& value) {
    uint64_t v;
    if (!readNumber(text, low, high, v)) return false;
    value = T(v);
    return true;
}

// 0 when the command line reads, else the status to end with.
int readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        bool ok = true;
        if (flag == "--out") o.out = value;
        else if (flag == "--games") ok = readNumber(value, 1, ~uint64_t(0) >> 1, o.games);
        else if (flag == "--positions") ok = readNumber(value, 1, ~uint64_t(0) >> 1, o.positions);
        else if (flag == "--threads") ok = readNumber(value, 1, 1024, o.threads);
        else if (flag == "--nodes") ok = readNumber(value, 1, 1000000000, o.nodes);
        else if (flag == "--depth") ok = readNumber(value, 1, 60, o.depth);
        else if (flag == "--hash") ok = readNumber(value, 1, uint64_t(HashMaxMegabytes), o.hash);
        else if (flag == "--book") o.book = value;
        else if (flag == "--random-plies") ok = readNumber(value, 0, MaxRandomPlies, o.randomPlies);
        else if (flag == "--deal") ok = readNumber(value, 0, ~uint64_t(0), o.deal);
        else if (flag == "--opening-limit") ok = readNumber(value, 0, 30000, o.openingLimit);
        else if (flag == "--max-plies") ok = readNumber(value, 1, MaxGamePlies, o.maxPlies);
        else if (flag == "--win-score") ok = readNumber(value, 1, 30000, o.winScore);
        else if (flag == "--win-plies") ok = readNumber(value, 0, MaxGamePlies, o.winPlies);
        else if (flag == "--draw-ply") ok = readNumber(value, 0, MaxGamePlies, o.drawPly);
        else if (flag == "--draw-score") ok = readNumber(value, 0, 30000, o.drawScore);
        else if (flag == "--draw-plies") ok = readNumber(value, 0, MaxGamePlies, o.drawPlies);
        else if (flag == "--dedup") ok = readNumber(value, 1, 1 << 16, o.dedup);
        else if (flag == "--personality") o.personality = value;
        else if (flag == "--network") o.network = value;
        else return usage();
        if (!ok) {
            std::fprintf(stderr, "datagen: %s %s is out of range or no number\n", flag.c_str(), value);
            return 2;
        }
    }
    if (!o.out) return usage();
    if (!o.nodes && !o.depth) o.nodes = DefaultNodes;
    return 0;
}

SearchLimits limitsOf(const Options& o) {
    SearchLimits limits = depthLimits(o.depth);
    if (!o.depth) limits.kind = LimitKind::Nodes;
    if (o.nodes) limits.nodes = uint64_t(o.nodes);
    return limits;
}

// splitmix64: the opening's dice, from the deal and the opening's number.
struct Dice {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
};

// The keys of every position written, to drop repeats: open addressing over a power-of-two
// array, read and written only under the output's lock. A key that finds no free slot within
// KeyProbes of its own is written without being remembered.
struct KeyTable {
    uint64_t* slots;
    uint64_t mask;
    uint64_t bytes;
};
constexpr int KeyProbes = 64;

enum class KeySeen { New, Seen, Unchecked };

KeySeen rememberKey(KeyTable& t, uint64_t key) {
    for (int i = 0; i < KeyProbes; i++) {
        uint64_t& slot = t.slots[(key + uint64_t(i)) & t.mask];
        if (slot == key) return KeySeen::Seen;
        if (slot == 0) {
            slot = key;
            return KeySeen::New;
        }
    }
    return KeySeen::Unchecked;
}

// Slots for the table, a power of two: as many as --dedup's megabytes hold, else a quarter more
// than the target's positions (a game's worth a hundred), at most MaxAutoKeySlots. Its pages are
// taken only as keys land on them.
constexpr uint64_t MaxAutoKeySlots = uint64_t(1) << 27;  // 1 GB, for 100 million positions

uint64_t keySlots(const Options& o) {
    const uint64_t most = o.dedup ? uint64_t(o.dedup) << 17 : MaxAutoKeySlots;
    const uint64_t target = o.positions ? o.positions : o.games ? std::min(o.games, most) * 100 : most / 4;
    const uint64_t wanted = o.dedup ? most : target + target / 4;
    uint64_t slots = 1 << 16;
    while (slots * 2 <= most && slots < wanted) slots <<= 1;
    return slots;
}

// SIGINT or SIGTERM came: the games being played are dropped, the rest kept.
// (A lock-free atomic is what a signal handler may set and every thread read.)
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
void onSignal(int) { Interrupted.store(true); }

struct Shared {
    const Options* options;
    const std::vector<BookLine>* book;
    SearchLimits limits;

    std::atomic<bool> stop{false};     // no new game starts
    std::atomic<bool> abandon{false};  // the games being played are dropped as well
    std::atomic<uint64_t> gamesClaimed{0};
    std::atomic<uint64_t> nextOpening{0};

    // The output, and what it holds: written under the lock, the counts read by the progress line.
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    FILE* file;
    std::string tempPath;
    KeyTable keys;
    std::atomic<uint64_t> games{0}, positions{0};
    uint64_t results[3] = {};  // BlackWon, Drawn, WhiteWon
    uint64_t plies = 0, searched = 0, notQuiet = 0, duplicates = 0, unchecked = 0;
    std::atomic<uint64_t> dropped{0};  // openings
    bool failed = false;
    std::string failure;
};

void lockOutput(Shared& s) {
    while (s.lock.test_and_set(std::memory_order_acquire)) {}
}
void unlockOutput(Shared& s) { s.lock.clear(std::memory_order_release); }

// The first failure ends the run: every thread stops, and the file is not completed.
void fail(Shared& s, const std::string& why) {
    if (!s.failed) s.failure = why;
    s.failed = true;
    s.abandon.store(true);
    s.stop.store(true);
}

struct Kept {
    int index;  // in the game's line
    int score;  // white's view
};

struct Player {
    Shared* shared;
    Searcher searcher;
    ThreadHandle thread;
    std::atomic<bool> done{false};
    Position line[GameRoom];
    Kept kept[GameRoom];
    int keptCount;
    int searched;
    int notQuiet;
    uint8_t bytes[GameRoom * RecordBytes];
};

// Plays move from line[at] into line[at + 1], with its check flag.
void play(Position* line, int at, Move move) {
    makeMove(line[at], line[at + 1], move);
    line[at + 1].incheck = kingAttacked(line[at + 1], sideToMove(line[at + 1]));
}

bool insufficientMaterial(const Position& pos) {
    for (int c = White; c <= Black; c++)
        if (pos.pieces[c][Pawn] | pos.pieces[c][Rook] | pos.pieces[c][Queen]) return false;
    const Bitboard minors = pos.pieces[White][Knight] | pos.pieces[White][Bishop] | pos.pieces[Black][Knight]
                          | pos.pieces[Black][Bishop];
    return popcount(minors) <= 1;
}

// The result the rules give the game standing at line[at] (white's half points), or -1 while
// it goes on.
int resultByRules(const Position* line, int at, int maxPlies) {
    const Position& pos = line[at];
    Move list[MaxMoves];
    if (genLegalMoves(pos, list) == 0)
        return !pos.incheck ? Drawn : sideToMove(pos) == White ? BlackWon : WhiteWon;
    if (pos.halfmoves >= 100 || insufficientMaterial(pos) || at >= maxPlies) return Drawn;
    int seen = 1;
    for (int j = at - 2; j >= 0 && j >= at - int(pos.halfmoves); j -= 2) seen += line[j].key == pos.key;
    return seen >= 3 ? Drawn : -1;
}

bool quietMove(const Position& pos, Move move) {
    const Bitboard theirs = pos.pieces[sideToMove(pos) ^ 1][0];
    return move && !(theirs & bit(moveTo(move))) && !isPromotion(move) && moveKind(move) != EnPassant;
}

enum class Outcome { Played, Dropped, Abandoned };

// Plays the game of the given opening into the player's line; a played game leaves its result
// and its kept positions.
Outcome playGame(Player& p, uint64_t opening, int& result, int& plies) {
    const Shared& s = *p.shared;
    const Options& o = *s.options;
    Dice dice{opening ^ (s.options->deal * 0xD1B54A32D192ED03ULL)};
    dice.next();

    int at = 0;
    if (s.book) {
        const BookLine& book = (*s.book)[size_t(dice.below(int(s.book->size())))];
        p.line[0] = book.start;
        for (int i = 0; i < book.count; i++, at++) play(p.line, at, book.moves[i]);
    } else {
        readFen(p.line[0], StartFen);
    }
    for (int i = 0; i < o.randomPlies; i++, at++) {
        Move list[MaxMoves];
        const int count = genLegalMoves(p.line[at], list);
        if (count == 0) return Outcome::Dropped;
        play(p.line, at, list[dice.below(count)]);
    }

    const int first = at;
    newGame(p.searcher);
    p.keptCount = p.searched = p.notQuiet = 0;
    int whiteAhead = 0, blackAhead = 0, level = 0;
    for (;; at++) {
        if (Interrupted.load() || s.abandon.load(std::memory_order_relaxed)) return Outcome::Abandoned;
        result = resultByRules(p.line, at, o.maxPlies);
        if (result >= 0) {
            if (at == first) return Outcome::Dropped;
            break;
        }
        Position& pos = p.line[at];
        const Searched found = searchPosition(p.searcher, pos, s.limits);
        const int white = sideToMove(pos) == White ? found.score : -found.score;
        if (at == first && std::abs(white) > o.openingLimit) return Outcome::Dropped;

        p.searched++;
        if (!pos.incheck && quietMove(pos, found.move) && std::abs(white) <= RecordScoreLimit)
            p.kept[p.keptCount++] = {at, white};
        else p.notQuiet++;

        if (o.winPlies > 0) {
            whiteAhead = white >= o.winScore ? whiteAhead + 1 : 0;
            blackAhead = white <= -o.winScore ? blackAhead + 1 : 0;
            if (whiteAhead >= o.winPlies || blackAhead >= o.winPlies) {
                result = whiteAhead >= o.winPlies ? WhiteWon : BlackWon;
                break;
            }
        }
        if (o.drawPlies > 0) {
            level = std::abs(white) <= o.drawScore ? level + 1 : 0;
            if (level >= o.drawPlies && at >= o.drawPly) {
                result = Drawn;
                break;
            }
        }
        play(p.line, at, found.move);
    }
    plies = at;
    return Outcome::Played;
}

// The game's kept positions into the file (but those written before), as one block.
void writeGame(Player& p, int result, int plies) {
    Shared& s = *p.shared;
    lockOutput(s);
    if (!s.failed) {
        const uint32_t number = uint32_t(s.games.load());
        size_t count = 0;
        for (int i = 0; i < p.keptCount; i++) {
            const TrainingRecord record = makeRecord(p.line[p.kept[i].index], p.kept[i].score, result, number);
            const KeySeen seen = rememberKey(s.keys, recordKey(record));
            if (seen == KeySeen::Seen) {
                s.duplicates++;
                continue;
            }
            s.unchecked += seen == KeySeen::Unchecked;
            encodeRecord(record, p.bytes + count++ * RecordBytes);
        }
        if (count && std::fwrite(p.bytes, RecordBytes, count, s.file) != count) {
            fail(s, "cannot write " + s.tempPath + ": " + std::strerror(errno));
        } else {
            s.results[result]++;
            s.plies += uint64_t(plies);
            s.searched += uint64_t(p.searched);
            s.notQuiet += uint64_t(p.notQuiet);
            s.positions.store(s.positions.load() + count);
            s.games.store(s.games.load() + 1);
            if (s.options->positions && s.positions.load() >= s.options->positions) s.stop.store(true);
        }
    }
    unlockOutput(s);
}

void playGames(void* context) {
    Player& p = *static_cast<Player*>(context);
    Shared& s = *p.shared;
    while (!s.stop.load() && !Interrupted.load()) {
        if (s.options->games && s.gamesClaimed.fetch_add(1) >= s.options->games) break;
        Outcome outcome;
        int result = 0, plies = 0, dropped = 0;
        do {
            outcome = playGame(p, s.nextOpening.fetch_add(1), result, plies);
            if (outcome == Outcome::Dropped) s.dropped.fetch_add(1);
            if (outcome == Outcome::Dropped && ++dropped == MaxDroppedInARow) {
                lockOutput(s);
                fail(s, std::to_string(MaxDroppedInARow) + " openings in a row were dropped: none reaches a"
                                                           " position with moves within --opening-limit");
                unlockOutput(s);
            }
        } while (outcome == Outcome::Dropped && !s.abandon.load());
        if (outcome == Outcome::Played) writeGame(p, result, plies);
    }
    p.done.store(true);
}

// "1:02:03" for seconds.
std::string clockText(double seconds) {
    const long t = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
    return text;
}

void reportProgress(const Shared& s, double elapsed) {
    const uint64_t games = s.games.load(), positions = s.positions.load();
    const double rate = elapsed > 0 ? double(positions) / elapsed : 0;
    std::string left;
    const Options& o = *s.options;
    double remaining = -1;
    if (o.positions && rate > 0)
        remaining = double(o.positions > positions ? o.positions - positions : 0) / rate;
    if (o.games && games > 0) {
        const double byGames = double(o.games - games) * elapsed / double(games);
        remaining = remaining < 0 || byGames < remaining ? byGames : remaining;
    }
    if (remaining >= 0) left = "  left " + clockText(remaining);
    std::fprintf(stderr, "games %llu  positions %llu  %.0f positions/s  %.1f a game  time %s%s\n",
                 (unsigned long long)games, (unsigned long long)positions, rate,
                 games ? double(positions) / double(games) : 0.0, clockText(elapsed).c_str(), left.c_str());
}

double share(uint64_t part, uint64_t whole) { return whole ? 100.0 * double(part) / double(whole) : 0.0; }

void reportSummary(const Shared& s, double elapsed) {
    const uint64_t games = s.games.load(), positions = s.positions.load();
    std::printf("games %llu: white won %llu, drawn %llu, black won %llu; %.1f plies a game\n",
                (unsigned long long)games, (unsigned long long)s.results[WhiteWon],
                (unsigned long long)s.results[Drawn], (unsigned long long)s.results[BlackWon],
                games ? double(s.plies) / double(games) : 0.0);
    std::printf("positions %llu of %llu searched (%.1f%%): %llu not quiet (%.1f%%), %llu duplicates (%.1f%%)\n",
                (unsigned long long)positions, (unsigned long long)s.searched, share(positions, s.searched),
                (unsigned long long)s.notQuiet, share(s.notQuiet, s.searched), (unsigned long long)s.duplicates,
                share(s.duplicates, s.searched));
    if (s.unchecked)
        std::printf("positions written without a repeat test (the --dedup table was full): %llu\n",
                    (unsigned long long)s.unchecked);
    std::printf("openings dropped %llu\n", (unsigned long long)s.dropped.load());
    std::printf("time %s, %.0f positions/s, %.0f an hour\n", clockText(elapsed).c_str(),
                elapsed > 0 ? double(positions) / elapsed : 0.0,
                elapsed > 0 ? double(positions) / elapsed * 3600 : 0.0);
}

// Renames from to to, over an existing to where the system will not rename onto one.
bool renameOver(const char* from, const char* to) {
    if (std::rename(from, to) == 0) return true;
    if (!pathExists(to) || std::remove(to) != 0) return false;
    return std::rename(from, to) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = readOptions(argc, argv, options)) return status;
    initTables();

    EvalTables eval;
    defaultEvalTables(eval);
    if (options.personality) {
        int changed = 0;
        if (!pathIsPlainFile(options.personality)
            || readPersonality(options.personality, eval.params, &changed) != PersonalityRead::Done) {
            std::fprintf(stderr, "datagen: cannot read the personality file %s\n", options.personality);
            return 2;
        }
        buildEvalTables(eval);
    }
    Network network{};
    if (options.network) {
        const char* why = std::strcmp(options.network, "built-in") == 0
                            ? loadBuiltInNetwork(network)
                            : loadNetworkFile(network, options.network);
        if (why) {
            std::fprintf(stderr, "datagen: the network %s is refused: %s\n", options.network, why);
            return 2;
        }
    }
    std::vector<BookLine> book;
    if (options.book) {
        std::string error;
        if (!readBook(options.book, book, error)) {
            std::fprintf(stderr, "datagen: %s\n", error.c_str());
            return 2;
        }
    }

    Shared* const shared = new Shared;
    Shared& s = *shared;
    s.options = &options;
    s.book = options.book ? &book : nullptr;
    s.limits = limitsOf(options);
    const uint64_t slots = keySlots(options);
    s.keys = {static_cast<uint64_t*>(allocateZeroed(64, slots * 8)), slots - 1, slots * 8};
    if (!s.keys.slots) {
        std::fprintf(stderr, "datagen: no memory for the table of %llu keys\n", (unsigned long long)slots);
        return 1;
    }

    std::vector<Player*> players;
    for (int i = 0; i < options.threads; i++) {
        Player* const p = new Player;
        p->shared = shared;
        players.push_back(p);
        if (!openSearcher(p->searcher, options.hash, eval, options.network ? &network : nullptr)) {
            std::fprintf(stderr, "datagen: no memory for the search of thread %d\n", i + 1);
            return 1;
        }
    }

    s.tempPath = std::string(options.out) + ".partial";
    s.file = std::fopen(s.tempPath.c_str(), "wb");
    if (!s.file) {
        std::fprintf(stderr, "datagen: cannot write %s: %s\n", s.tempPath.c_str(), std::strerror(errno));
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const double start = readClock(0);
    int started = 0;
    for (Player* p : players) started += startThread(p->thread, playGames, p);
    if (started == 0) playGames(players[0]);
    else if (started < options.threads)
        std::fprintf(stderr, "datagen: %d of %d threads started\n", started, options.threads);

    double nextReport = start + ProgressSeconds;
    for (;;) {
        bool running = false;
        for (Player* p : players) running |= p->thread.running && !p->done.load();
        if (!running) break;
        if (Interrupted.load()) {
            s.abandon.store(true);
            s.stop.store(true);
        }
        for (int i = 0; i < 100; i++) sleepOneMillisecond();
        if (readClock(0) >= nextReport) {
            reportProgress(s, readClock(0) - start);
            nextReport += ProgressSeconds;
        }
    }
    for (Player* p : players) joinThread(p->thread);
    const double elapsed = readClock(0) - start;

    if (std::fclose(s.file) != 0 && !s.failed)
        fail(s, "cannot write " + s.tempPath + ": " + std::strerror(errno));
    if (!s.failed && !renameOver(s.tempPath.c_str(), options.out))
        fail(s, "cannot rename " + s.tempPath + " to " + options.out + ": " + std::strerror(errno));
    if (s.failed) {
        std::remove(s.tempPath.c_str());
        std::fprintf(stderr, "datagen: %s\n", s.failure.c_str());
        return 1;
    }
    if (Interrupted.load()) std::printf("interrupted: the games being played were dropped\n");
    reportSummary(s, elapsed);
    std::printf("wrote %s\n", options.out);
    for (Player* p : players) {
        closeSearcher(p->searcher);
        delete p;
    }
    releaseZeroed(s.keys.slots, s.keys.bytes);
    releaseNetwork(network);
    delete shared;
    return 0;
}
