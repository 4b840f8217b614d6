// The command loop fed arbitrary lines, one input = one dialogue from a fresh game.
//
// The input is cut into lines the way the engine's input layer cuts them ("\n", a "\r" before it
// dropped, at most MaxInputLine characters) and each line goes to uciHandleLine. A "go" that
// holds "ponder" or "infinite" is run as "go ponder depth 1": the lines after it, up to the first
// "stop", "ponderhit" or "quit" (at most HeardLines of them), go down the engine's real input
// pipe followed by a "stop" of the driver's own, and the search hears them through its polls while
// it waits, as it would hear the GUI; whatever it leaves unread is drained afterwards. Four kinds
// of line are fenced first, because they would make a run slow or reach outside the process; the
// rest of each line is handed over as it came. Commands are told apart as the loop tells them
// apart, by the hash of their word (so "i-" is a "go"):
// - "go": its words still pass through parseGo and goLimits, then the search itself becomes
//   "go depth 1" (or the ponder search above), so no search waits for the clock or for a "stop"
//   that the input may never bring; only the first SearchesPerInput of them search, the rest
//   are only parsed; "go perft" counts one ply;
// - "bench": a bench that would run becomes "bench 1", one iteration of each position;
// - "setoption name Hash": a value above 2 megabytes is cut to its remainder modulo 3;
// - "setoption name personalityFile": the path has every "/" turned into "_" and the fuzzer's
//   own directory put before it, so it names a file there (where a few good, bad and odd files
//   wait, a folder and a FIFO among them).
// After every line the current game position and its prev chain must be whole.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/fen.h"
#include "eval/params.h"
#include "frame/text.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "uci/go.h"

namespace {

constexpr int OptionNameRoom = 48;  // the engine's room for an option name and its value
constexpr int OptionValueRoom = 512;

constexpr int SearchesPerInput = 4;
constexpr int HeardLines = 8;
constexpr size_t HeardBytes = 16384;  // well inside a pipe's room, so writing never waits

// The input's lines, each [start, start + length) of the data.
struct LineSpan {
    size_t start, length;
};
constexpr int MaxLines = 8192;
LineSpan Spans[MaxLines];

ScorePair DefaultParams[EvalParamCount];
int Searches;  // "go" lines of the current input

const char* FileDirectory;  // the personality files the paths name
char Line[MaxInputLine + 1];
char Scratch[MaxInputLine + 1];
char* Words[MaxCommandWords + 1];

// Splits a copy of line into Words as the command loop does; returns the count.
int splitCopy(const char* line) {
    std::strcpy(Scratch, line);
    return splitWords(Scratch, Words, MaxCommandWords);
}

// Appends a blank and word to text (of the given room), cutting what does not fit.
void appendWord(char* text, int room, const char* word) {
    int used = int(std::strlen(text));
    if (used < room - 1) text[used++] = ' ';
    for (; *word && used < room - 1; word++) text[used++] = *word;
    text[used] = 0;
}

// Name and value of a setoption line, collected as the engine collects them ("name" and
// "value" switch between the two, the other words are appended) and lower-cased, each with
// the blank before its first word.
void optionWords(int count, char* name, char* value) {
    char* target = nullptr;
    int room = 0;
    name[0] = value[0] = 0;
    for (int i = 1; i < count; i++) {
        if (!std::strcmp(Words[i], "name")) {
            target = name, room = OptionNameRoom;
        } else if (!std::strcmp(Words[i], "value")) {
            target = value, room = OptionValueRoom;
        } else if (target) {
            appendWord(target, room, Words[i]);
        }
    }
    for (char* c = name; *c; c++) *c = char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
}

// Whether the first word is dispatched as the command: the loop knows a command by the hash of
// its word alone, so a word of the same hash ("i-" for "go") is that command too.
bool firstWordIs(const char* command) { return Words[0] && commandHash(Words[0]) == commandHash(command); }

void fenceLine(char* line) {
    const int count = splitCopy(line);
    if (count == 0) return;
    if (firstWordIs("go")) {
        const GoParameters go = parseGo(count, Words);
        const int side = sideToMove(gamePosition(*FuzzEngine));
        allocateTime(searchLimits(go, side), side);
        // "go perft N" counts one ply, with its depth word judged first (a bad one is refused).
        if (go.perft) {
            const bool valid = go.perftDepth && std::strtol(go.perftDepth, nullptr, 10) > 0;
            std::strcpy(line, valid ? "go perft 1" : "go perft x");
            return;
        }
        const bool waits = go.ponder || go.infinite;
        std::strcpy(line, ++Searches > SearchesPerInput ? "" : waits ? "go ponder depth 1" : "go depth 1");
        return;
    }
    // The bench searches thirty positions: only its refusals and a one-iteration run.
    if (firstWordIs("bench")) {
        if (count == 1 || (count == 2 && std::strtol(Words[1], nullptr, 10) > 0)) std::strcpy(line, "bench 1");
        return;
    }
    if (!firstWordIs("setoption")) return;
    char name[OptionNameRoom], value[OptionValueRoom];
    optionWords(count, name, value);
    if (!std::strcmp(name, " hash")) {
        const long long megabytes = std::strtoll(value, nullptr, 10);
        if (megabytes > 2)
            std::snprintf(line, MaxInputLine + 1, "setoption name hash value %lld", megabytes % 3);
        return;
    }
    if (std::strcmp(name, " personalityfile") != 0) return;
    // The path starts where the engine starts it: one character after the first "value", then
    // past blanks and tabs.
    char* found = std::strstr(line, "value");
    if (!found) return;
    char* path = found + 5;
    if (*path) path++;
    while (*path == ' ' || *path == '\t') path++;
    if (!*path || !strncasecmp(path, "<empty>", 7)) return;
    for (char* c = path; *c; c++)
        if (*c == '/') *c = '_';
    std::snprintf(Scratch, sizeof Scratch, "%s/%s", FileDirectory, path);
    const size_t room = sizeof Line - size_t(path - line) - 1;
    std::strncpy(path, Scratch, room);
    path[room] = 0;
}

// The game position and every record before it on the prev chain are whole.
void checkGame() {
    const Game& game = FuzzEngine->game;
    // After a refusal nothing of the refused command may stand as the game.
    if (game.status == GameStatus::Refused) fuzzCheck(game.ply == 0, "a refused game kept its moves");
    fuzzCheck(game.ply >= 0 && game.ply < GameHistorySize, "the game's ply outside the history");
    if (!game.history[game.ply].pieces[White][King]) return;  // no position set yet
    checkPosition(game.history[game.ply], "game position");
    const Position* p = &game.history[game.ply];
    for (int ply = game.ply; ply > 0; ply--) {
        fuzzCheck(p->prev == &game.history[ply - 1], "prev chain broken");
        p = p->prev;
    }
    fuzzCheck(game.history[0].prev == nullptr, "game root has a prev");
}

// A fresh game for every input: the start-up state of the engine (with a small table).
void resetEngine() {
    Engine& e = *FuzzEngine;
    e.game.history[0] = Position{};
    e.game.ply = 0;
    e.game.status = GameStatus::NotSet;
    e.game.ready = false;
    Searches = 0;
    e.pool.control.running.store(false);
    resetWorker(*e.pool.workers[0]);
    if (e.options.hash != FuzzHashMegabytes || !tablePresent(e.pool.table)) {
        e.options.hash = FuzzHashMegabytes;
        resizeTable(e.pool, FuzzHashMegabytes);
    }
    if (std::memcmp(e.eval.params, DefaultParams, sizeof DefaultParams) != 0) {
        defaultEvalTables(e.eval);
        std::strcpy(e.personality, "built-in");
    }
}

void writeFile(const char* name, const char* text) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", FileDirectory, name);
    std::FILE* f = std::fopen(path, "w");
    if (!f) fuzzFault("cannot write a personality file");
    std::fputs(text, f);
    std::fclose(f);
}

// The directory the personality paths point into.
void makePersonalityFiles() {
    FileDirectory = makeScratchDirectory("uci");
    writeFile("good.txt", "# a personality\npval 900 1100\nrook7th 50 150\nqval 9000 10000\n");
    writeFile("huge.txt", "pval 1073741823 -1073741824\nqval 2147483647 -2147483648\nnmob 99999999999 9\n");
    writeFile("junk.txt", "\x01\x02 garbage\npval\npval 1 2 3\n#pval 5 5\n\n");
    writeFile("empty.txt", "");
    char path[256];
    std::snprintf(path, sizeof path, "%s/folder", FileDirectory);
    mkdir(path, 0700);
    std::snprintf(path, sizeof path, "%s/pipe", FileDirectory);
    mkfifo(path, 0600);  // opening it for reading would wait for a writer for ever
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const Engine& e = startEngineForFuzzing();
    std::memcpy(DefaultParams, e.eval.params, sizeof DefaultParams);
    makePersonalityFiles();
    return 0;
}

namespace {

// Cuts the data into lines as the input layer would; returns how many.
int cutLines(const uint8_t* data, size_t size) {
    int count = 0;
    for (size_t at = 0; at < size && count < MaxLines;) {
        size_t length = 0;
        while (at + length < size && data[at + length] != '\n' && length < size_t(MaxInputLine)) length++;
        Spans[count] = {at, length};
        at += length;
        if (at < size && data[at] == '\n') {
            at++;
            if (length && data[at - 2] == '\r') Spans[count].length--;
        }
        count++;
    }
    return count;
}

void takeLine(const uint8_t* data, const LineSpan& span) {
    std::memcpy(Line, data + span.start, span.length);
    Line[span.length] = 0;
}

// Writes the lines a waiting search is to hear, from index next on, and a closing "stop";
// returns the index of the first line left for the command loop itself.
int sendHeardLines(const uint8_t* data, int next, int count) {
    static char text[HeardBytes + 8];
    size_t used = 0;
    for (int heard = 0; next < count && heard < HeardLines; heard++) {
        takeLine(data, Spans[next]);
        const size_t length = std::strlen(Line);  // a NUL byte ends the line, as in the engine
        if (used + length + 1 > HeardBytes) break;
        std::memcpy(text + used, Line, length);
        text[used + length] = '\n';
        used += length + 1;
        next++;
        splitCopy(Line);
        if (firstWordIs("stop") || firstWordIs("ponderhit") || firstWordIs("quit")) break;
    }
    std::memcpy(text + used, "stop\n", 5);
    writeFuzzInput(text, used + 5);
    return next;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drainFuzzInput();
    resetEngine();
    const int count = cutLines(data, size);
    int next = 0;
    runInputOnly([&] {
        while (next < count) {
            takeLine(data, Spans[next++]);
            fenceLine(Line);
            if (!std::strcmp(Line, "go ponder depth 1")) {
                next = sendHeardLines(data, next, count);
                std::strcpy(Line, "go ponder depth 1");
            }
            uciHandleLine(*FuzzEngine, Line);
            drainFuzzInput();
            checkGame();
        }
    });
    // An input that ended through "quit" leaves the loop between commands.
    FuzzEngine->pool.control.running.store(false);
    return 0;
}
