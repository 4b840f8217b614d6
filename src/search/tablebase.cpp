#include "search/tablebase.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>

#include "board/bits.h"
#include "board/check.h"
#include "board/fen.h"
#include "movegen/legal.h"
#include "platform/platform.h"
#include "platform/workers.h"
#include "search/node.h"

#if defined(OSTREL_TABLEBASES)
#include <tbprobe.h>
#endif

namespace {

// ---- The tables' names: a king and up to five men for each side, the side named first at least
// as strong as the other (more men, or as many and the stronger letters), as the public set names
// its files and the library looks for them.

constexpr char TableLetters[] = "QRBNP";
constexpr int TableMaterialCount = 5 + 30 + 110 + 365 + 1001;  // of 3 to 7 men

struct TableMaterial {
    char name[16];        // "KQvKR": the first side's king and men, "v", the second side's
    int men;              // kings included
    int8_t pieces[2][5];  // men of each letter beside the king, the first-named side first
};

// A side's men as letter indices in ascending order (strongest first), count of them.
struct SideMen {
    int index[5];
    int count;
};

// Every multiset of count letters, in lexicographic order of their ascending index lists.
template <typename Visit>
void forEachSide(int count, Visit&& visit) {
    SideMen side = {{0, 0, 0, 0, 0}, count};
    for (;;) {
        visit(side);
        int at = count - 1;
        while (at >= 0 && side.index[at] == 4) at--;
        if (at < 0) return;
        const int next = side.index[at] + 1;
        for (int i = at; i < count; i++) side.index[i] = next;
    }
}

bool sideBefore(const SideMen& a, const SideMen& b) {
    return std::lexicographical_compare(a.index, a.index + a.count, b.index, b.index + b.count);
}

// The tables of 3 to `most` men, fewer men first.
int listMaterials(TableMaterial* list, int most) {
    int n = 0;
    for (int men = 3; men <= most; men++) {
        for (int strong = men - 2; strong >= 1; strong--) {
            const int weak = men - 2 - strong;
            if (weak > strong) continue;
            forEachSide(strong, [&](const SideMen& first) {
                forEachSide(weak, [&](const SideMen& second) {
                    if (weak == strong && sideBefore(second, first)) return;
                    TableMaterial& m = list[n++];
                    m = {};
                    m.men = men;
                    char* p = m.name;
                    *p++ = 'K';
                    for (int i = 0; i < first.count; i++) *p++ = TableLetters[first.index[i]];
                    *p++ = 'v';
                    *p++ = 'K';
                    for (int i = 0; i < second.count; i++) *p++ = TableLetters[second.index[i]];
                    *p = 0;
                    for (int i = 0; i < first.count; i++) m.pieces[0][first.index[i]]++;
                    for (int i = 0; i < second.count; i++) m.pieces[1][second.index[i]]++;
                });
            });
        }
    }
    return n;
}

// ---- The checks of a table file.

enum TableFile { Wdl, Dtz };
constexpr const char* TableSuffix[2] = {".rtbw", ".rtbz"};
// The first four bytes of each kind of table of standard chess; the variants' tables start
// otherwise.
constexpr unsigned char TableMagic[2][4] = {{0x71, 0xE8, 0x23, 0x5D}, {0xD7, 0x66, 0x0C, 0xA5}};

// What the checks found of one material's file of one kind.
enum FileState : uint8_t { FileAbsent, FileGood, FileRefused };

struct LoadState {
    TableMaterial materials[TableMaterialCount];
    int materialCount;
    FileState state[TableMaterialCount][2];
    int folderCount;
    // The folders the library is given, separated as in SyzygyPath.
    char libraryPath[MaxInputLine + 1];
    // The folder being checked, where the last file was looked for, and a report line.
    char folder[MaxInputLine + 1];
    char file[MaxInputLine + 64];
    char line[2 * MaxInputLine + 512];
    // The positions whose probes set up each WDL table, found where a material has one.
    Position setUp[TableMaterialCount];
    bool hasSetUp[TableMaterialCount];
};

// Judges the file at path as a table of the given kind: true when it is one; otherwise the
// reason goes to line (the file named first).
bool tableFileGood(const char* path, TableFile kind, char* line, size_t room) {
    uint64_t bytes = 0;
    if (!plainFileSize(path, bytes)) {
        std::snprintf(line, room, "SyzygyPath: %s is not a plain file", path);
        return false;
    }
    // Every table is a whole number of 64-byte blocks after a 16-byte start: one cut short
    // almost never keeps that shape.
    if (bytes % 64 != 16) {
        std::snprintf(line, room,
                      "SyzygyPath: %s is cut short or damaged (%" PRIu64
                      " bytes; a table has 16 more than a multiple of 64)",
                      path, bytes);
        return false;
    }
    unsigned char start[4] = {};
    std::FILE* file = std::fopen(path, "rb");
    const bool read = file && std::fread(start, 1, sizeof start, file) == sizeof start;
    if (file) std::fclose(file);
    if (!read) {
        std::snprintf(line, room, "SyzygyPath: %s cannot be read", path);
        return false;
    }
    if (std::memcmp(start, TableMagic[kind], sizeof start) != 0) {
        std::snprintf(line, room,
                      "SyzygyPath: %s is no Syzygy %s table of standard chess (it starts %02x %02x %02x "
                      "%02x: another variant's, or damaged)",
                      path, kind == Wdl ? "WDL" : "DTZ", start[0], start[1], start[2], start[3]);
        return false;
    }
    return true;
}

// The next folder of a list: its text from *at up to the separator, into folder (room for the
// whole list); false at the end of the list. Empty entries are passed over.
bool nextFolder(const char*& at, char* folder) {
    while (*at == PathListSeparator) at++;
    if (!*at) return false;
    size_t n = 0;
    while (*at && *at != PathListSeparator) folder[n++] = *at++;
    folder[n] = 0;
    return true;
}

void appendText(char* text, size_t room, const char* more) {
    const size_t used = std::strlen(text);
    std::snprintf(text + used, room - used, "%s", more);
}

// ---- The positions that set up each WDL table: the material's men placed where the side to move
// (the first-named side, as white) can capture nothing and neither king stands in check, so that
// the library's probe reads the table itself rather than answering from a capture.

struct Dealer {
    uint64_t state;
    int square() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % 64);
    }
};

bool findSetUp(const TableMaterial& m, Position& pos) {
    Dealer deal = {0x9E3779B97F4A7C15ULL ^ uint64_t(m.men)};
    for (int attempt = 0; attempt < 4000; attempt++) {
        char board[64];
        std::memset(board, 0, sizeof board);
        const auto place = [&](char letter, bool pawn) {
            for (int tries = 0; tries < 64; tries++) {
                const int sq = deal.square();
                if (board[sq] || (pawn && (rankOf(sq) == 0 || rankOf(sq) == 7))) continue;
                board[sq] = letter;
                return true;
            }
            return false;
        };
        bool placed = place('K', false) && place('k', false);
        for (int side = 0; side < 2 && placed; side++)
            for (int i = 0; i < 5 && placed; i++)
                for (int k = 0; k < m.pieces[side][i] && placed; k++) {
                    const char letter = TableLetters[i];
                    placed = place(side == 0 ? letter : char(letter - 'A' + 'a'), letter == 'P');
                }
        if (!placed) continue;
        char fen[FullFenBufferSize];
        int at = 0;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                const char c = board[makeSquare(file, rank)];
                if (!c) {
                    empty++;
                    continue;
                }
                if (empty) fen[at++] = char('0' + empty);
                empty = 0;
                fen[at++] = c;
            }
            if (empty) fen[at++] = char('0' + empty);
            if (rank) fen[at++] = '/';
        }
        std::snprintf(fen + at, sizeof fen - size_t(at), " w - - 0 1");
        if (readFen(pos, fen) != 0) continue;
        if (attacksOf(pos, White) & pos.pieces[Black][0]) continue;
        if (attacksOf(pos, Black) & pos.pieces[White][King]) continue;
        return true;
    }
    return false;
}

bool hasCastlingRight(const Position& pos) {
    constexpr Bitboard Pairs[4] = {bit(E1) | bit(H1), bit(E1) | bit(A1), bit(E8) | bit(H8), bit(E8) | bit(A8)};
    for (Bitboard pair : Pairs)
        if (!(pos.rights & pair)) return true;
    return false;
}

// ---- The library.

#if defined(OSTREL_TABLEBASES)

// The library's view of a position: the bitboards by colour and kind, the en-passant square.
struct LibraryPosition {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

LibraryPosition libraryPosition(const Position& pos) {
    const auto both = [&](int kind) { return pos.pieces[White][kind] | pos.pieces[Black][kind]; };
    return {pos.pieces[White][0],
            pos.pieces[Black][0],
            both(King),
            both(Queen),
            both(Rook),
            both(Bishop),
            both(Knight),
            both(Pawn),
            pos.ep ? unsigned(bitscan(pos.ep)) : 0u,
            sideToMove(pos) == White};
}

bool libraryWdl(const Position& pos, int& wdl) {
    const LibraryPosition p = libraryPosition(pos);
    const unsigned r = tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                    0, 0, p.ep, p.whiteToMove);
    if (r == TB_RESULT_FAILED || r > TB_WIN) return false;
    wdl = int(r) - 2;
    return true;
}

void initLibrary(void* path) { tb_init(static_cast<const char*>(path)); }
// The library reports a table cut short in a line of its own on standard output, which would
// come into the protocol, and again on standard error: the engine says it itself.
void initLibraryQuietly(const char* path) { runWithoutOutput(initLibrary, const_cast<char*>(path), true); }
int libraryLargest() { return int(TB_LARGEST); }

// Ranks the root's moves into results: by DTZ when dtz, else by WDL. False when a probe failed.
bool libraryRankRoot(const Position& pos, bool dtz, bool repeated, bool rule50, TbRootMoves& results) {
    const LibraryPosition p = libraryPosition(pos);
    if (dtz)
        return tb_probe_root_dtz(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                                 pos.halfmoves, 0, p.ep, p.whiteToMove, repeated, rule50, &results)
            != 0;
    return tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                             pos.halfmoves, 0, p.ep, p.whiteToMove, rule50, &results)
        != 0;
}

// The engine's move for the library's (from, to and promotion), among pos's legal ones; 0 when
// none matches.
Move engineMove(const Move* legal, int count, int from, int to, int promotes) {
    constexpr int Promotion[5] = {0, PromoQueen, PromoRook, PromoBishop, PromoKnight};
    for (int i = 0; i < count; i++) {
        const Move move = legal[i];
        if (moveFrom(move) != from || moveTo(move) != to) continue;
        if (promotes ? moveKind(move) == Promotion[promotes & 7] : !isPromotion(move)) return move;
    }
    return 0;
}
Move engineMove(const Move* legal, int count, TbMove m) {
    return engineMove(legal, count, int(TB_MOVE_FROM(m)), int(TB_MOVE_TO(m)), int(TB_MOVE_PROMOTES(m)));
}

// For each of moves (count of them, among pos's legal ones), the half-moves from pos to the
// next capture, pawn move or mate with the best play the DTZ tables know, into distance. False
// when a probe failed.
bool libraryDistances(const Position& pos, const Move* legal, int legalCount, const Move* moves, int count,
                      int* distance) {
    const LibraryPosition p = libraryPosition(pos);
    unsigned results[TB_MAX_MOVES];
    const unsigned r = tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights,
                                     p.pawns, pos.halfmoves, 0, p.ep, p.whiteToMove, results);
    if (r == TB_RESULT_FAILED || r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE) return false;
    for (int i = 0; i < count; i++) distance[i] = -1;
    for (int k = 0; k < TB_MAX_MOVES && results[k] != TB_RESULT_FAILED; k++) {
        const Move m = engineMove(legal, legalCount, int(TB_GET_FROM(results[k])), int(TB_GET_TO(results[k])),
                                  int(TB_GET_PROMOTES(results[k])));
        for (int i = 0; i < count; i++)
            if (moves[i] == m) distance[i] = int(TB_GET_DTZ(results[k]));
    }
    return std::find(distance, distance + count, -1) == distance + count;
}

// Whether a position since the last capture or pawn move stands twice on the game's line to pos:
// a win the tables rank as sure is then not sure to come within the rule.
bool repeatedSinceZeroing(const Position& pos) {
    uint64_t keys[FiftyMoveHalfMoves + 1];
    int n = 0;
    for (const Position* p = &pos; p && n <= pos.halfmoves && n <= FiftyMoveHalfMoves; p = p->prev) {
        for (int i = 0; i < n; i++)
            if (keys[i] == p->key) return true;
        keys[n++] = p->key;
    }
    return false;
}

// The trial: the library loads the tables and probes each in a copy of this process, which
// reports after each table it read (twice a material: its WDL table, then its root by DTZ), so
// that a table whose contents make the library fail takes the copy down rather than the engine,
// and is known by the step the copy never reported.
struct Trial {
    LoadState* load;
    int largest, dtzLargest;
    int out;          // the pipe end the steps are reported on
    bool reportLost;  // the engine has stopped listening
};

void trialSteps(void* context) {
    Trial& t = *static_cast<Trial*>(context);
    LoadState& s = *t.load;
    initLibrary(s.libraryPath);
    for (int i = 0; i < s.materialCount && !t.reportLost; i++) {
        const TableMaterial& m = s.materials[i];
        if (m.men > t.largest || s.state[i][Wdl] != FileGood) continue;
        int wdl = 0;
        if (s.hasSetUp[i]) libraryWdl(s.setUp[i], wdl);
        int32_t step = 2 * i;
        t.reportLost = !writeBytes(t.out, &step, sizeof step);
        if (s.hasSetUp[i] && m.men <= t.dtzLargest && s.state[i][Dtz] == FileGood) {
            TbRootMoves results;
            libraryRankRoot(s.setUp[i], true, false, true, results);
        }
        step = 2 * i + 1;
        t.reportLost = t.reportLost || !writeBytes(t.out, &step, sizeof step);
    }
}

// The library's messages would only repeat what the engine reports of the trial.
int trialBody(const WorkerPipes& pipes, void* context) {
    Trial& t = *static_cast<Trial*>(context);
    t.out = pipes.out;
    runWithoutOutput(trialSteps, &t, true);
    return t.reportLost ? 1 : 0;
}

// Runs the trial until it passes, lowering the limits below each table that fails. Where no copy
// of the process can be made (Windows) the tables go untried.
void tryTables(LoadState& s, int& largest, int& dtzLargest, void (*say)(const char* line)) {
    for (int round = 0; round < 2 * MostTablebaseMen && largest >= 3; round++) {
        Trial trial = {&s, largest, dtzLargest, -1, false};
        WorkerProcess worker;
        if (!startWorker(worker, trialBody, &trial)) return;
        int32_t step = 0, last = -1;
        while (readBytes(worker.fromWorker, &step, sizeof step)) last = step;
        if (stopWorker(worker) == 0) return;
        // The step after the last reported failed: the next good WDL table, or this one's DTZ.
        int failed = last + 1;
        if (failed % 2 == 0)
            while (failed / 2 < s.materialCount
                   && (s.materials[failed / 2].men > largest || s.state[failed / 2][Wdl] != FileGood))
                failed += 2;
        if (failed / 2 >= s.materialCount) return;  // the copy failed after its last table
        const TableMaterial& m = s.materials[failed / 2];
        const bool dtz = failed % 2 == 1;
        std::snprintf(s.line, sizeof s.line,
                      "SyzygyPath: the %s table %s%s made the prober fail (a damaged table?); %s",
                      dtz ? "DTZ" : "WDL", m.name, TableSuffix[dtz ? Dtz : Wdl],
                      dtz ? "the root is ranked by the WDL tables from there on" : "it is not probed");
        say(s.line);
        if (dtz) dtzLargest = std::min(dtzLargest, m.men - 1);
        else largest = std::min(largest, m.men - 1);
    }
}

#else

bool libraryWdl(const Position&, int&) { return false; }
void initLibraryQuietly(const char*) {}
int libraryLargest() { return 0; }

void tryTables(LoadState&, int&, int&, void (*)(const char*)) {}

#endif

// loadTablebases's work, in the room s gives it.
TablebaseSet loadFolders(LoadState& s, const char* pathList, void (*say)(const char* line)) {
    TablebaseSet set = {};
    s.materialCount = listMaterials(s.materials, MostTablebaseMen);
    std::memset(s.state, 0, sizeof s.state);
    std::memset(s.hasSetUp, 0, sizeof s.hasSetUp);
    s.libraryPath[0] = 0;
    s.folderCount = 0;

    // Step 1. The folders: one that is missing or no folder is named and passed over; one that
    // holds something under a table's name that is no plain file (a pipe, a device) too, as the
    // library would open it and could wait on it for ever.
    char* const folder = s.folder;
    int largestFound = 0;
    for (const char* at = pathList; nextFolder(at, folder);) {
        if (!pathExists(folder)) {
            std::snprintf(s.line, sizeof s.line, "SyzygyPath: no folder %s", folder);
            say(s.line);
            continue;
        }
        if (!pathIsFolder(folder)) {
            std::snprintf(s.line, sizeof s.line, "SyzygyPath: %s is not a folder", folder);
            say(s.line);
            continue;
        }
        bool usable = true;
        for (int i = 0; i < s.materialCount && usable; i++)
            for (int kind = Wdl; kind <= Dtz && usable; kind++) {
                std::snprintf(s.file, sizeof s.file, "%s%c%s%s", folder, FolderSeparator, s.materials[i].name,
                              TableSuffix[kind]);
                if (pathExists(s.file) && !pathIsPlainFile(s.file) && !pathIsFolder(s.file)) {
                    std::snprintf(s.line, sizeof s.line,
                                  "SyzygyPath: %s is not a plain file; the folder %s is passed over", s.file,
                                  folder);
                    say(s.line);
                    usable = false;
                }
            }
        if (!usable) continue;

        // Step 2. Each table's files in the first folder that has them (where the library reads
        // them), checked: a refused WDL table keeps every table of its men and more unprobed.
        for (int i = 0; i < s.materialCount; i++)
            for (int kind = Wdl; kind <= Dtz; kind++) {
                if (s.state[i][kind] != FileAbsent) continue;
                std::snprintf(s.file, sizeof s.file, "%s%c%s%s", folder, FolderSeparator, s.materials[i].name,
                              TableSuffix[kind]);
                if (!pathExists(s.file)) continue;
                const bool good = tableFileGood(s.file, TableFile(kind), s.line, sizeof s.line);
                s.state[i][kind] = good ? FileGood : FileRefused;
                if (!good) say(s.line);
            }
        const char separator[2] = {PathListSeparator, 0};
        if (s.folderCount++) appendText(s.libraryPath, sizeof s.libraryPath, separator);
        appendText(s.libraryPath, sizeof s.libraryPath, folder);
    }

    int largest = MostTablebaseMen, dtzLargest = MostTablebaseMen;
    int found[MostTablebaseMen + 1] = {}, dtzFound = 0;
    for (int i = 0; i < s.materialCount; i++) {
        const TableMaterial& m = s.materials[i];
        if (s.state[i][Wdl] == FileRefused) largest = std::min(largest, m.men - 1);
        if (s.state[i][Dtz] == FileRefused) dtzLargest = std::min(dtzLargest, m.men - 1);
        if (s.state[i][Wdl] == FileGood) {
            found[m.men]++;
            largestFound = std::max(largestFound, m.men);
            s.hasSetUp[i] = findSetUp(m, s.setUp[i]);
        }
        if (s.state[i][Dtz] == FileGood) dtzFound++;
    }
    largest = std::min(largest, largestFound);

    // Step 3. The trial, then the tables loaded here and every WDL table set up.
    if (largest >= 3) tryTables(s, largest, dtzLargest, say);
    if (s.folderCount > 0) initLibraryQuietly(s.libraryPath);
    set.loaded = s.folderCount > 0;
    largest = std::min(largest, libraryLargest());
    for (int i = 0; i < s.materialCount; i++) {
        if (s.materials[i].men > largest || s.state[i][Wdl] != FileGood) continue;
        int wdl = 0;
        // A table without a position to set it up would be set up by the search, perhaps by two
        // threads at once: the tables of its men and more are left alone.
        if (!s.hasSetUp[i] || !libraryWdl(s.setUp[i], wdl)) largest = s.materials[i].men - 1;
    }
    set.largest = largest >= 3 ? largest : 0;
    set.dtzLargest = std::min(dtzLargest, set.largest);

    // Step 4. What was found, by men.
    const int total = std::accumulate(found, found + MostTablebaseMen + 1, 0);
    if (total == 0) {
        std::snprintf(s.line, sizeof s.line, "Syzygy tables: none found in %s", pathList);
        say(s.line);
        return set;
    }
    std::snprintf(s.line, sizeof s.line, "Syzygy tables:");
    const char* separator = " ";
    for (int men = 3; men <= MostTablebaseMen; men++) {
        if (!found[men]) continue;
        char part[48];
        std::snprintf(part, sizeof part, "%s%d of %d men", separator, found[men], men);
        appendText(s.line, sizeof s.line, part);
        separator = ", ";
    }
    char tail[160];
    if (set.largest)
        std::snprintf(tail, sizeof tail, " (%d WDL and %d DTZ files); probing up to %d men", total, dtzFound,
                      set.largest);
    else
        std::snprintf(tail, sizeof tail, " (%d WDL and %d DTZ files); none of them is probed", total, dtzFound);
    appendText(s.line, sizeof s.line, tail);
    say(s.line);
    return set;
}

}  // namespace

TablebaseSet loadTablebases(const char* pathList, void (*say)(const char* line)) {
    unloadTablebases();
    if (!HasTablebases) {
        say("SyzygyPath: this build has no tablebases (the Fathom library was not found when it was built)");
        return {};
    }
    if (!pathList[0] || std::strcmp(pathList, "<empty>") == 0) {
        say("Syzygy tablebases off (SyzygyPath is empty)");
        return {};
    }
    LoadState* state = new (std::nothrow) LoadState;
    if (!state) {
        say("SyzygyPath: no memory to check the tables; none loaded");
        return {};
    }
    const TablebaseSet set = loadFolders(*state, pathList, say);
    delete state;
    return set;
}

void unloadTablebases() { initLibraryQuietly(""); }

TablebaseUse tablebaseUse(const TablebaseSet& set, int probeLimit, int probeDepthPlies, bool rule50) {
    TablebaseUse use = {};
    use.men = std::min(set.largest, probeLimit);
    if (use.men < 3) use.men = 0;
    use.dtzMen = std::min(set.dtzLargest, use.men);
    use.probeDepth = probeDepthPlies * OnePly;
    use.rule50 = rule50;
    return use;
}

bool probeWdl(const Position& pos, int& wdl) { return libraryWdl(pos, wdl); }

bool probeNode(const Position& pos, int ply, int men, bool rule50, TablebaseVerdict& verdict) {
    if (pos.halfmoves != 0 || popcount(occupancy(pos)) > men || hasCastlingRight(pos)) return false;
    int wdl = 0;
    if (!libraryWdl(pos, wdl)) return false;
    // With the rule a spoilt win or a saved loss is a draw, held a point off the dead one so that
    // the side with the better of it keeps the chances.
    const int drawn = rule50 ? 1 : 0;
    if (wdl > drawn) verdict = {TablebaseWinScore - ply, BoundLower};
    else if (wdl < -drawn) verdict = {ply - TablebaseWinScore, BoundUpper};
    else verdict = {wdl, BoundExact};
    return true;
}

void rankRootMoves(TablebaseRoot& root, const Position& pos, const SearchLimits& limits) {
    const TablebaseUse& use = limits.tablebases;
    root.ranked = false;
    root.keptCount = 0;
    root.hits = 0;
    root.score = 0;
    root.searchMen = use.men;
#if defined(OSTREL_TABLEBASES)
    // A root the fifty-move rule has drawn is over, whatever the tables say.
    if (!use.men || popcount(occupancy(pos)) > use.men || hasCastlingRight(pos) || drawnByClock(pos)) return;
    static_assert(MaxRootMoves >= TB_MAX_MOVES - 1);
    TbRootMoves results;
    const bool repeated = repeatedSinceZeroing(pos);
    bool dtz = popcount(occupancy(pos)) <= use.dtzMen;
    if (dtz && !libraryRankRoot(pos, true, repeated, use.rule50, results)) dtz = false;
    if (!dtz && !libraryRankRoot(pos, false, repeated, use.rule50, results)) return;

    // The library's moves as the engine's, with their ranks; only the limits' search moves when
    // any of them is among them.
    Move legal[MaxMoves];
    const int legalCount = genLegalMoves(pos, legal);
    Move moves[MaxRootMoves];
    int ranks[MaxRootMoves];
    int count = 0;
    for (unsigned i = 0; i < results.size && count < MaxRootMoves; i++) {
        const Move m = engineMove(legal, legalCount, results.moves[i].move);
        if (!m) return;  // the library and the engine disagree on the legal moves: no ranking at all
        moves[count] = m;
        ranks[count++] = results.moves[i].tbRank;
    }
    if (count == 0) return;  // mate or stalemate: the search knows
    if (limits.searchMoveCount > 0) {
        const Move* end = limits.searchMoves + limits.searchMoveCount;
        int kept = 0;
        for (int i = 0; i < count; i++)
            if (std::find(limits.searchMoves, end, moves[i]) != end) {
                moves[kept] = moves[i];
                ranks[kept++] = ranks[i];
            }
        if (kept > 0) count = kept;
    }

    // Ranks: 1000 a win within the fifty-move rule, 1 to 999 one it may spoil (the higher the
    // sooner the next capture or pawn move), 0 a draw, below 0 the losses likewise. The rule decides
    // whether a spoilt win (or a saved loss) counts: ranks from 900 on win within it. A win keeps
    // the best rank, a loss too; a draw the rule makes of a spoilt win keeps every such win (the
    // other side may still go wrong), a plain draw every draw, one the rule saves the best of those.
    const int winning = use.rule50 ? 900 : 1;
    const int best = *std::max_element(ranks, ranks + count);
    const bool decided = best >= winning || best <= -winning;
    const int least = decided || best <= 0 ? best : 1;
    root.score = best >= winning ? TablebaseWinScore : best <= -winning ? -TablebaseWinScore : 0;
    // A win by DTZ keeps, of its winning moves, those that come soonest to the next capture, pawn
    // move or mate: each full move then brings that nearer, and the ending is won in the fewest
    // moves the tables know (all moves within the rule rank alike, and a search that cannot see
    // the mate could spend the fifty moves on the others).
    int distance[MaxRootMoves];
    int nearest = 0;
    if (dtz && best >= winning && libraryDistances(pos, legal, legalCount, moves, count, distance)) {
        nearest = INT_MAX;
        for (int i = 0; i < count; i++)
            if (ranks[i] >= winning) nearest = std::min(nearest, distance[i]);
    }
    for (int i = 0; i < count; i++)
        if (ranks[i] >= least && (!nearest || distance[i] == nearest)) root.kept[root.keptCount++] = moves[i];
    root.ranked = true;
    root.hits = results.size;
    // Ranked by DTZ the kept moves need no further probes; ranked by WDL a win still needs the
    // search's probes to make progress.
    if (dtz || root.score <= 0) root.searchMen = 0;
#else
    (void)pos;
#endif
}
