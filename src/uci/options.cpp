#include <cstdlib>
#include <cstring>

#include "frame/log.h"
#include "frame/output.h"
#include "frame/text.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/strength.h"
#include "search/tt.h"
#include "uci/commands.h"
#include "uci/options.h"
#include "uci/personality.h"
#include "uci/uci.h"

int Hash = HashDefaultMegabytes;
int Ponder = 1;
int MultiPv = 1;
int LimitStrength = 0;
int StrengthElo = FullStrengthElo;
int MoveOverhead = 0;
int Threads = 1;

namespace {

// Room for the collected name and value: a leading blank, 46 (510) characters and the end.
// Longer names and values are cut to that many characters.
constexpr int NameRoom = 48;
constexpr int ValueRoom = 512;
constexpr int PathRoom = MaxInputLine + 1;  // the longest line the command loop reads

// Appends a blank and word to text (of the given room), cutting what does not fit.
void appendWord(char* text, int room, const char* word) {
    size_t used = std::strlen(text);
    const size_t last = size_t(room) - 1;
    if (used < last) text[used++] = ' ';
    for (; *word && used < last; word++) text[used++] = *word;
    text[used] = '\0';
}

// The text after the blank that precedes the first collected word.
const char* afterBlank(const char* text) { return text[0] == ' ' ? text + 1 : text; }

// Hash value in megabytes: decimal, cut to 0..HashMaxMegabytes.
int hashMegabytes(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value < 1) return 0;
    return value > HashMaxMegabytes ? HashMaxMegabytes : int(value);
}

void setHash(const char* value) {
    // A value that is no number at all (a typing error in a GUI's dialog, say) changes nothing.
    char* end = nullptr;
    std::strtoll(value, &end, 10);
    if (end == value) {
        sendLine("info string Hash value \"%s\" is not a number; the table is kept\n", value);
        writeLog("Hash value %s is not a number\n", value);
        return;
    }
    Hash = hashMegabytes(value);
    const bool allocated = resizeTable(Engine, Hash);
    if (Hash < 1) {
        sendLine("info string Hash tables turned OFF\n");
        writeLog("Hash tables turned off\n");
        return;
    }
    if (!allocated) {
        sendLine("info string Hash table of %d meg could not be allocated, running without one\n", Hash);
        writeLog("Hash table of %d meg could not be allocated\n", Hash);
        Hash = 0;
        return;
    }
    sendLine("info string Hash table size is now %d meg\n", Hash);
}

// A spin option: a decimal value, cut to [low, high]; a value that is no number changes nothing.
void setSpin(const char* shownName, const char* value, int low, int high, int& option) {
    char* end = nullptr;
    const long long number = std::strtoll(value, &end, 10);
    if (end == value) {
        sendLine("info string %s value \"%s\" is not a number; it stays %d\n", shownName, value, option);
        return;
    }
    option = number < low ? low : number > high ? high : int(number);
    sendLine("info string %s set to %d\n", shownName, option);
    writeLog("%s set to %d\n", shownName, option);
}

// "Threads": the search's workers, one per thread, made or freed now (between searches).
void setThreads(const char* value) {
    int count = Threads;
    const int most = HasThreads ? MaxThreads : 1;
    char* end = nullptr;
    const long long number = std::strtoll(value, &end, 10);
    if (end == value) {
        sendLine("info string Threads value \"%s\" is not a number; it stays %d\n", value, Threads);
        return;
    }
    count = number < 1 ? 1 : number > most ? most : int(number);
    if (!setThreadCount(Engine, count)) {
        sendLine("info string %d threads could not be had; Threads stays %d\n", count, Threads);
        writeLog("%d threads could not be had\n", count);
        return;
    }
    Threads = count;
    sendLine("info string Threads set to %d\n", Threads);
    writeLog("Threads set to %d\n", Threads);
}

// "Clear Hash": everything a search remembers of earlier ones, as at start-up.
void clearHash() {
    clearPool(Engine);
    sendLine("info string hash table, pawn table, evaluation cache and history cleared\n");
    writeLog("Clear Hash\n");
}

// The personality path is taken from the line as the GUI wrote it, so that its case and its
// inner blanks survive: it starts one character after the first "value".
void setPersonality(const char* line) {
    const char* found = std::strstr(line, "value");
    if (!found) {
        sendLine("info string personality file parse error\n");
        return;
    }
    const char* start = found + 5;
    if (*start) start++;
    while (*start == ' ' || *start == '\t') start++;

    static char path[PathRoom];
    size_t length = std::strlen(start);
    if (length > PathRoom - 1) length = PathRoom - 1;
    std::memcpy(path, start, length);
    while (length > 0 && (path[length - 1] == '\n' || path[length - 1] == '\r')) length--;
    path[length] = '\0';

    // The table's scores were searched with the old parameters.
    if (loadPersonality(path) && tablePresent(Engine.table)) clear(Engine.table);
    sendLine("info string personality file = |%s|\n", path);
}

}  // namespace

void commandSetOption(int count, char** words, const char* line) {
    char name[NameRoom] = "";
    char value[ValueRoom] = "";
    char* target = nullptr;
    int room = 0;
    for (int i = 1; i < count; i++) {
        if (std::strcmp(words[i], "name") == 0) {
            target = name;
            room = NameRoom;
        } else if (std::strcmp(words[i], "value") == 0) {
            target = value;
            room = ValueRoom;
        } else if (target) {
            appendWord(target, room, words[i]);
        }
    }
    lowerCase(name);
    lowerCase(value);
    const char* optionName = afterBlank(name);
    const char* optionValue = afterBlank(value);

    if (std::strcmp(optionName, "hash") == 0) {
        setHash(optionValue);
    } else if (std::strcmp(optionName, "ponder") == 0) {
        Ponder = std::strcmp(optionValue, "true") == 0;
        sendLine("info string ponder set %s\n", Ponder ? "ON" : "OFF");
        writeLog("Ponder set to %d\n", Ponder);
    } else if (std::strcmp(optionName, "personalityfile") == 0) {
        setPersonality(line ? line : "");
    } else if (std::strcmp(optionName, "multipv") == 0) {
        setSpin("MultiPV", optionValue, 1, MaxLines, MultiPv);
    } else if (std::strcmp(optionName, "uci_limitstrength") == 0) {
        LimitStrength = std::strcmp(optionValue, "true") == 0;
        sendLine("info string UCI_LimitStrength set to %s\n", LimitStrength ? "true" : "false");
        writeLog("UCI_LimitStrength set to %d\n", LimitStrength);
    } else if (std::strcmp(optionName, "uci_elo") == 0) {
        setSpin("UCI_Elo", optionValue, WeakestElo, FullStrengthElo, StrengthElo);
    } else if (std::strcmp(optionName, "move overhead") == 0) {
        setSpin("Move Overhead", optionValue, 0, MaxMoveOverhead, MoveOverhead);
    } else if (std::strcmp(optionName, "threads") == 0) {
        setThreads(optionValue);
    } else if (std::strcmp(optionName, "clear hash") == 0) {
        clearHash();
    } else {
        sendLine("info string %s not recognized\n", optionName);
        writeLog("option %s (value %s) not understood.\n", optionName, optionValue);
    }
}
