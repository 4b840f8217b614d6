// Syzygy endgame tablebases, read through the Fathom library (Debian's libfathom, MIT licence):
// the folders a SyzygyPath names are checked and their tables loaded, the root's moves are cut to
// those that keep the tables' result, and the search asks the WDL tables at the nodes that may use
// them. Fathom keeps the loaded tables for the whole process, as a C library does; what the engine
// makes of them (the largest table it may probe) goes back to the caller to keep, and reaches a
// search through its limits.
//
// Debian builds the library without its own locks (TB_NO_THREADS): a table is set up at its first
// probe, which two threads must not do at once. So every WDL table is set up here, at loading,
// and only probed afterwards, which the library does without writing; the DTZ tables are probed
// by the root alone, in the main thread, before the helpers start.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "search/limits.h"
#include "search/tt.h"

#if defined(OSTREL_TABLEBASES)
constexpr bool HasTablebases = true;
#else
constexpr bool HasTablebases = false;
#endif

// The largest tables there are (seven men), and the largest the library reads: five men in a
// 32-bit process, whose address space cannot map the larger ones.
constexpr int SyzygyMen = 7;
constexpr int MostTablebaseMen = sizeof(void*) >= 8 ? SyzygyMen : 5;

// ---- The score band. A win the tables give at ply p scores TablebaseWinScore - p (a loss the
// negation): above every evaluation the search works with and below the mate scores, so that a
// mate the search finds still outranks it. Stored in the transposition table the ply comes off,
// as it does for mates; a score stored at one ply and read at another stays inside the band,
// which is two plies' worth of MaxPly wide for that.
constexpr int TablebaseWinScore = 31000;
constexpr int TablebaseScoreFloor = TablebaseWinScore - 2 * MaxPly;
// The floor where no tables are in use: the band is empty, and every score is stored as before.
constexpr int NoTablebaseScoreFloor = TablebaseWinScore;

// What the engine keeps of the tables it loaded (its Engine record holds it).
struct TablebaseSet {
    bool loaded;     // the library holds a set of tables (from this engine's SyzygyPath)
    int largest;     // men of the largest tables that may be probed; 0 for none
    int dtzLargest;  // men of the largest whose DTZ tables may rank the root's moves
};

// Checks the folders of pathList (separated by PathListSeparator) and the tables in them, hands
// the good ones to the library and sets up every WDL table among them. Each line of the report
// goes to say (without "info string" or a line end): a folder that is missing or no folder, a
// table that is cut short, is no Syzygy table of standard chess or makes the library fail, and
// last how many tables of how many men were found. A table refused keeps every table of its men
// and more from being probed (a probe of them may read it); a DTZ table refused keeps the root
// of its men and more to its WDL tables. An empty list or "<empty>" unloads the tables. Only
// between searches.
TablebaseSet loadTablebases(const char* pathList, void (*say)(const char* line));

// The library's tables let go (nothing to do when it holds none).
void unloadTablebases();

// The use of set under the options: the probe limit in men, the probe depth in plies.
TablebaseUse tablebaseUse(const TablebaseSet& set, int probeLimit, int probeDepthPlies, bool rule50);

// The root as the tables see it, found before a search starts: the moves that keep the best
// result among those the search may play, and the score that result is reported as.
struct TablebaseRoot {
    bool ranked;    // the root is in the tables: only the kept moves are searched
    int score;      // the result: TablebaseWinScore, 0 or -TablebaseWinScore
    int keptCount;  // the moves that keep it
    Move kept[MaxRootMoves];
    uint64_t hits;  // the probes that answered (one per legal move)
    int searchMen;  // the search's nodes probe positions of at most this many men (0: none)
};

// Ranks the root's legal moves by the tables (DTZ, else WDL) when pos is in them, has no castling
// right and is not drawn by the fifty-move rule already, and keeps those with the best result among
// the limits' search moves (all moves when none of them is legal): a win, the winning moves with
// the least distance to the next capture, pawn move or mate (so that every full move brings it
// nearer, and the win comes within the fifty-move rule where the tables say it can); a draw,
// keeping every move to a win the rule spoils where there is one (the other side may still go
// wrong), else every drawing move, else the loss the rule saves with the most to spare; a loss, the
// moves the tables rank best (every one, where each loses within the rule). With rule50 off a win
// the rule spoils counts as a win, and such a loss as a loss. Ranked by DTZ, or drawn or lost, the
// search then probes nothing more: its nodes would only score every kept move alike. Only in the
// main thread, with no helper running.
void rankRootMoves(TablebaseRoot& root, const Position& pos, const SearchLimits& limits);

// The tables' verdict on a search node: its score (exact for a draw, a lower bound for a win, an
// upper bound for a loss, as the rest of the search can only do better for the side that wins).
struct TablebaseVerdict {
    int score;
    Bound bound;
};

// The WDL tables asked about pos at ply: false when the position has more than men men, a
// castling right, a clock that is not 0 (the tables count from a capture or a pawn move), or the
// probe fails. Safe from any number of threads once the tables are loaded; men is at most the
// largest of the set loaded (the library must not be asked anything while it holds none).
bool probeNode(const Position& pos, int ply, int men, bool rule50, TablebaseVerdict& verdict);

// The WDL result of pos for its side to move, as the tables give it: -2 lost, -1 lost but saved
// by the fifty-move rule, 0 drawn, 1 won but spoilt by the rule, 2 won; false when the probe
// fails (or the build has no tables). Only while a set of tables is loaded (largest 3 or more).
bool probeWdl(const Position& pos, int& wdl);
