// The engine: one record that owns everything the command loop works on, made by main and handed
// to every command. Nothing the engine changes as it runs lives anywhere else (but the log file,
// which the whole process writes, and the tables computed once at start-up).
#pragma once

#include <csetjmp>

#include "board/position.h"
#include "eval/network.h"
#include "eval/params.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/search_params.h"
#include "search/tablebase.h"

// The longest legal game has 5949 moves; the history holds it whole, and its "position" command
// fits one input line.
constexpr int LongestGame = 11898;
constexpr int GameHistorySize = LongestGame + 1;
constexpr int MaxCommandWords = 16383;

// What "go" finds: no position set yet (it searches the start position), the game a "position"
// command set, or nothing to search since the last "position" command was refused.
enum class GameStatus { NotSet, Set, Refused };

// The game as set by "position": record 0 from a FEN, record i + 1 made from record i by the i-th
// move, chained by prev. "go" searches history[ply].
struct Game {
    Position history[GameHistorySize];
    int ply;
    GameStatus status;
    bool ready;  // the first "isready" has set up the start position (unless a position came first)
};

// The values of the UCI options (uci/options.h lists them, with what setting each does).
struct OptionValues {
    int hash;              // megabytes of transposition table, 0 = none
    int ponder;            // 0 or 1; reported only
    int threads;           // search threads, 1 to MaxThreads (1 where the build has none)
    int multiPv;           // root lines reported, 1 to MaxLines
    int limitStrength;     // UCI_LimitStrength: play at elo
    int elo;               // UCI_Elo, WeakestElo to FullStrengthElo
    int moveOverhead;      // milliseconds kept back from every clock, 0 to MaxMoveOverhead
    int useNetwork;        // Use NNUE: the search evaluates with the network
    int personality;       // Personality: the built-in personality chosen (uci/personality.h)
    int syzygyProbeDepth;  // the least depth in plies at which search nodes probe the tables
    int syzygy50MoveRule;  // 0 or 1: a win the fifty-move rule spoils counts as a draw
    int syzygyProbeLimit;  // the most men a probed position has, 0 (none) to 7
    int chess960;          // UCI_Chess960: the next position (and the start position) castles as Chess960
};

// The command loop is entered a second time from inside the search that a "go" of the outer call
// started (where the search polls input), so each level has its own line, copy and word list (the
// outer "go" still holds its words): slot 0 between searches, slot 1 while one runs. A third level
// cannot start: during a search no "go" is carried out.
struct CommandSlot {
    char line[MaxInputLine + 1];
    char copy[MaxInputLine + 1];
    char* words[MaxCommandWords + 1];
};

struct Engine {
    OptionValues options;
    Game game;

    // The evaluation's parameters and tables, and the name of where they came from as "eval"
    // shows it: "built-in", or the file loaded with the number of names it matched. Room for a
    // path the system could open (4096 characters on Linux) and the count after it.
    EvalTables eval;
    char personality[4096 + 64];

    // The search's keys and the rules built from them, which every search is handed: the chosen
    // built-in personality's, or those of the personality file while one is in use (personalityFile
    // set and loaded; the chosen personality comes back when it is set to <empty>).
    SearchParams searchParams;
    SearchRules search;
    bool personalityFileInUse;
    // The tuning build's search options (one per key, cmake -DOSTREL_TUNING=ON): the keys set by
    // setoption, which hold over whatever personality is in use, whenever it was chosen.
    bool searchKeySet[SearchParamCount];
    int searchKeyValue[SearchParamCount];

    // The network (Use NNUE, EvalFile): the built-in one, or the file EvalFile last loaded, named
    // as "eval" shows it.
    Network network;
    char networkName[4096 + 64];

    // The search: its table, its workers and the control block "stop" and "ponderhit" write.
    SearchPool pool;

    // The Syzygy tables: the folders SyzygyPath named (as the GUI wrote them), and what loading
    // them found. The library keeps the tables themselves, one set per process (search/tablebase.h).
    char syzygyPath[MaxInputLine + 1];
    TablebaseSet tablebases;

    // From the command line: every clock reading in whole seconds (-cpu), no "info currmove"
    // lines (-quiet).
    int clockMode;
    bool quiet;

    // Where the build has threads the search runs in a thread of its own while the command loop
    // goes on reading input; otherwise (or when cleared, as the fuzz targets do) it runs inside
    // "go" and polls input.
    bool searchBesideInput;
    // Standard input has ended. Idle, the engine then ends with status 0; a running search stops
    // as if sent "stop", and the process ends after its bestmove.
    bool inputEnded;
    CommandSlot slots[2];

    // Null in the engine. A driver that feeds the command loop many inputs in one process (the
    // fuzz targets) points it at its jump buffer: "quit" and the end of input then end the input
    // being carried out (a longjmp) instead of the process. Only plain frames (nothing with a
    // destructor) lie between the command loop and its callers, so the jump skips nothing that
    // had to run.
    std::jmp_buf* inputOnlyJump;
};

// A new engine as it starts: every option at its default, no position set yet, the built-in
// evaluation, the search's main worker and (except where the table is taken at the first search)
// its table; or null when the memory cannot be had. Only destroyEngine may free it. The
// process-wide tables (initTables) must be ready.
Engine* createEngine();
void destroyEngine(Engine* engine);

// The network the engine's searches evaluate with: null when Use NNUE is off.
inline const Network* searchNetwork(const Engine& e) { return e.options.useNetwork ? &e.network : nullptr; }

// A search runs and has not yet sent its bestmove: only stop, ponderhit, isready, quit are obeyed.
inline bool searchRunning(const Engine& e) { return e.pool.control.running.load(); }

// Ends the engine with this status ("quit", the end of input), or, with inputOnlyJump set, ends the
// input being carried out.
[[noreturn]] void endEngine(Engine& e, int status);
