#include "uci/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/log.h"
#include "frame/output.h"
#include "frame/text.h"
#include "platform/platform.h"
#include "search/pool.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/tt.h"
#include "uci/personality.h"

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

// A spin value: decimal, held to the row's range; false when the text is no number at all (a
// typing error in a GUI's dialog, say), which changes nothing.
bool spinValue(const UciOption& o, const char* text, int& value) {
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text) return false;
    value = number < o.min ? o.min : number > o.max ? o.max : int(number);
    return true;
}

// ---- The generic setters: a check option or a spin option, the value going to o.value.

void setCheck(Engine& e, const UciOption& o, const char* value, const char*) {
    int& option = e.options.*o.value;
    option = std::strcmp(value, "true") == 0;
    sendLine("info string %s set to %s\n", o.name, option ? "true" : "false");
    writeLog("%s set to %d\n", o.name, option);
}

void setSpin(Engine& e, const UciOption& o, const char* value, const char*) {
    int& option = e.options.*o.value;
    if (!spinValue(o, value, option)) {
        sendLine("info string %s value \"%s\" is not a number; it stays %d\n", o.name, value, option);
        return;
    }
    sendLine("info string %s set to %d\n", o.name, option);
    writeLog("%s set to %d\n", o.name, option);
}

// ---- The options whose setting does more than store a value.

void setPonder(Engine& e, const UciOption&, const char* value, const char*) {
    e.options.ponder = std::strcmp(value, "true") == 0;
    sendLine("info string ponder set %s\n", e.options.ponder ? "ON" : "OFF");
    writeLog("Ponder set to %d\n", e.options.ponder);
}

// "Hash": the table freed and a cleared one of the new size allocated now (0 or less: none).
void setHash(Engine& e, const UciOption& o, const char* value, const char*) {
    int megabytes = 0;
    if (!spinValue(o, value, megabytes)) {
        sendLine("info string Hash value \"%s\" is not a number; the table is kept\n", value);
        writeLog("Hash value %s is not a number\n", value);
        return;
    }
    e.options.hash = megabytes;
    const bool allocated = resizeTable(e.pool, megabytes);
    if (megabytes < 1) {
        sendLine("info string Hash tables turned OFF\n");
        writeLog("Hash tables turned off\n");
        return;
    }
    if (!allocated) {
        sendLine("info string Hash table of %d meg could not be allocated, running without one\n", megabytes);
        writeLog("Hash table of %d meg could not be allocated\n", megabytes);
        e.options.hash = 0;
        return;
    }
    sendLine("info string Hash table size is now %d meg\n", megabytes);
}

// "Threads": the search's workers, one per thread, made or freed now (between searches).
void setThreads(Engine& e, const UciOption& o, const char* value, const char*) {
    int count = e.options.threads;
    if (!spinValue(o, value, count)) {
        sendLine("info string Threads value \"%s\" is not a number; it stays %d\n", value, e.options.threads);
        return;
    }
    if (!setThreadCount(e.pool, count, e.eval)) {
        sendLine("info string %d threads could not be had; Threads stays %d\n", count, e.options.threads);
        writeLog("%d threads could not be had\n", count);
        return;
    }
    e.options.threads = count;
    sendLine("info string Threads set to %d\n", count);
    writeLog("Threads set to %d\n", count);
}

// "Clear Hash": everything a search remembers of earlier ones, as at start-up.
void clearHash(Engine& e, const UciOption&, const char*, const char*) {
    clearPool(e.pool);
    sendLine("info string hash table, pawn table, evaluation cache and history cleared\n");
    writeLog("Clear Hash\n");
}

// A path option's value as the GUI wrote it, so that its case and its inner blanks survive: it
// starts one character after the first "value" of the line (blanks after it passed over) and runs
// to the line's end, without the line end. Null when the line has no "value" (or no memory);
// otherwise a block of PathRoom bytes for the caller to free.
char* pathValue(const char* line) {
    const char* found = line ? std::strstr(line, "value") : nullptr;
    if (!found) return nullptr;
    const char* start = found + 5;
    if (*start) start++;
    while (*start == ' ' || *start == '\t') start++;

    // The line itself is at most PathRoom - 1 characters, so the path fits this room whole.
    char* path = static_cast<char*>(std::malloc(PathRoom));
    if (!path) return nullptr;
    size_t length = std::strlen(start);
    if (length > PathRoom - 1) length = PathRoom - 1;
    std::memcpy(path, start, length);
    while (length > 0
           && (path[length - 1] == '\n' || path[length - 1] == '\r' || path[length - 1] == ' '
               || path[length - 1] == '\t'))
        length--;
    path[length] = '\0';
    return path;
}

// "personalityFile": a file of evaluation parameters and search keys, loaded now and in use until
// the option is set to <empty> (or nothing), which puts the engine back on the Personality chosen.
void setPersonality(Engine& e, const UciOption&, const char*, const char* line) {
    char* path = pathValue(line);
    if (!path) {
        sendLine("info string personality file parse error\n");
        return;
    }
    // The table's scores were searched with the old parameters.
    bool changed = false;
    if (!path[0] || sameIgnoringCase(path, "<empty>")) {
        changed = e.personalityFileInUse;
        if (changed) useBuiltInPersonality(e, e.options.personality);
        e.personalityFileInUse = false;
    } else if (loadPersonality(e, path)) {
        changed = e.personalityFileInUse = true;
    }
    if (changed && tablePresent(e.pool.table)) clear(e.pool.table);
    sendLine("info string personality file = |%s|\n", path);
    std::free(path);
}

// "Personality": a personality built into the engine, by name, in use now; while a personality
// file is in use it is only kept, for when the file is set to <empty>.
void setPersonalityChoice(Engine& e, const UciOption& o, const char* value, const char*) {
    const int index = builtInPersonalityIndex(value);
    const char* const current = BuiltInPersonalities[e.options.personality].name;
    if (index < 0) {
        sendLine("info string Personality value \"%s\" is none of %s; it stays %s\n", value, o.choices,
                 current);
        return;
    }
    e.options.personality = index;
    const char* const name = BuiltInPersonalities[index].name;
    if (e.personalityFileInUse) {
        sendLine(
            "info string Personality set to %s; the personality file stays in use until personalityFile is "
            "set to <empty>\n",
            name);
    } else {
        useBuiltInPersonality(e, index);
        if (tablePresent(e.pool.table)) clear(e.pool.table);
        sendLine("info string Personality set to %s\n", name);
    }
    writeLog("Personality set to %s\n", name);
}

// "Use NNUE": the network evaluates instead of the hand-written evaluation. The table's scores
// were searched with the other evaluation, so a change empties it.
void setUseNetwork(Engine& e, const UciOption& o, const char* value, const char* line) {
    const int before = e.options.useNetwork;
    setCheck(e, o, value, line);
    if (e.options.useNetwork != before && tablePresent(e.pool.table)) clear(e.pool.table);
}

// "EvalFile": the network, loaded now from the file (or the built-in one for <built-in>). A file
// that is no network of this engine's kind is refused whole, and the network in use is kept.
void setEvalFile(Engine& e, const UciOption&, const char*, const char* line) {
    char* value = pathValue(line);
    const char* path = value && value[0] ? value : "<built-in>";
    const bool builtIn = sameIgnoringCase(path, "<built-in>");
    Network loaded = {};
    const char* why = nullptr;
    if (builtIn) {
        why = loadBuiltInNetwork(loaded);
    } else {
        why = loadNetworkFile(loaded, path);
    }
    if (why) {
        sendLine("info string EvalFile %s refused: %s; the network in use is kept\n", path, why);
        writeLog("EvalFile %s refused: %s\n", path, why);
    } else {
        releaseNetwork(e.network);
        e.network = loaded;
        std::snprintf(e.networkName, sizeof e.networkName, "%s", builtIn ? "<built-in>" : path);
        if (e.options.useNetwork && tablePresent(e.pool.table)) clear(e.pool.table);
        const char* layout = e.network.layout == KingLayout::Mirrored ? ", the board mirrored by each king"
                           : e.network.layout == KingLayout::MirroredFourBuckets
                               ? ", 4 king buckets on the mirrored board"
                               : "";
        sendLine("info string EvalFile %s loaded: %d x %d %s, %d output%s%s\n", e.networkName,
                 NetworkInputs * e.network.kingBuckets, e.network.hidden,
                 e.network.activation == NetworkActivation::SquaredClippedReLU ? "squared clipped ReLU"
                                                                               : "clipped ReLU",
                 e.network.buckets, e.network.buckets == 1 ? "" : "s", layout);
        writeLog("EvalFile %s loaded\n", e.networkName);
    }
    std::free(value);
}

void sayInfo(const char* line) { sendLine("info string %s\n", line); }

// "SyzygyPath": the folders, as pathValue reads them (none without a value), loaded at once; the
// loading says what it found, and what it refused.
void setSyzygyPath(Engine& e, const UciOption&, const char*, const char* line) {
    char* path = pathValue(line);
    std::snprintf(e.syzygyPath, sizeof e.syzygyPath, "%s", path ? path : "");
    std::free(path);
    e.tablebases = loadTablebases(e.syzygyPath, sayInfo);
    writeLog("SyzygyPath set to %s: tables of up to %d men\n", e.syzygyPath, e.tablebases.largest);
}

// The tuning build (cmake -DOSTREL_TUNING=ON) lists every search key as a spin option of its range,
// as OpenBench's SPSA tuning sets them: each set holds over the personality in use.
#ifdef OSTREL_TUNING_OPTIONS
constexpr bool TuningOptions = true;
#else
constexpr bool TuningOptions = false;
#endif

}  // namespace

bool setSearchKeyOption(Engine& e, const char* name, const char* value) {
    for (int i = 0; i < SearchParamCount; i++) {
        const SearchParamInfo& k = SearchParamTable[i];
        if (!sameIgnoringCase(k.name, name)) continue;
        char* end = nullptr;
        const long long number = std::strtoll(value, &end, 10);
        if (end == value) {
            sendLine("info string %s value \"%s\" is not a number; it stays %d\n", k.name, value,
                     e.search.p.*k.field);
            return true;
        }
        e.searchKeySet[i] = true;
        e.searchKeyValue[i] = number < k.min ? k.min : number > k.max ? k.max : int(number);
        buildEngineSearch(e);
        sendLine("info string %s set to %d\n", k.name, e.searchKeyValue[i]);
        return true;
    }
    return false;
}

void writeSearchKeyOptionLines(void (*write)(const char* format, ...)) {
    for (const SearchParamInfo& k : SearchParamTable)
        write("option name %s type spin default %d min %d max %d\n", k.name, k.value, k.min, k.max);
}

namespace {

const char* kindName(OptionKind kind) {
    switch (kind) {
    case OptionKind::Check: return "check";
    case OptionKind::Spin: return "spin";
    case OptionKind::Button: return "button";
    case OptionKind::String: return "string";
    case OptionKind::Combo: return "combo";
    }
    return "";
}

// The default as "uci" writes it after "default" (none for a button).
void defaultText(const UciOption& o, char* text, size_t room) {
    switch (o.kind) {
    case OptionKind::Check: std::snprintf(text, room, "%s", o.defaultValue ? "true" : "false"); break;
    case OptionKind::Spin: std::snprintf(text, room, "%d", o.defaultValue); break;
    case OptionKind::String:
    case OptionKind::Combo: std::snprintf(text, room, "%s", o.defaultText); break;
    case OptionKind::Button: text[0] = 0; break;
    }
}

}  // namespace

// In the order "uci" lists them.
const UciOption UciOptions[] = {
    {"Ponder", OptionKind::Check, 1, 0, 0, nullptr, nullptr, &OptionValues::ponder, setPonder,
     "reported only (info string ponder set ON or OFF): the engine ponders whenever the GUI sends go "
     "ponder"},
    {"Hash", OptionKind::Spin, HashDefaultMegabytes, 0, HashMaxMegabytes, nullptr, nullptr, &OptionValues::hash,
     setHash,
     "megabytes of transposition table, 0 for none; setting it frees the table and allocates a cleared "
     "one"},
    {"Threads", OptionKind::Spin, 1, 1, HasThreads ? MaxThreads : 1, nullptr, nullptr, &OptionValues::threads,
     setThreads,
     "search threads (Lazy SMP): the main thread reports and keeps the clock, the others search the same "
     "position through the shared table; a weaker player searches in one"},
    {"personalityFile", OptionKind::String, 0, 0, 0, "<empty>", nullptr, nullptr, setPersonality,
     "a file of evaluation parameters to load (the path's case and inner blanks kept); the evaluation's "
     "tables are rebuilt from it"},
    {"MultiPV", OptionKind::Spin, 1, 1, MaxLines, nullptr, nullptr, &OptionValues::multiPv, setSpin,
     "root lines searched and reported at every depth, best first; bestmove is line 1's move"},
    {"UCI_LimitStrength", OptionKind::Check, 0, 0, 0, nullptr, nullptr, &OptionValues::limitStrength, setCheck,
     "plays at the strength UCI_Elo names"},
    {"UCI_Elo", OptionKind::Spin, FullStrengthElo, WeakestElo, FullStrengthElo, nullptr, nullptr,
     &OptionValues::elo, setSpin,
     "the strength with UCI_LimitStrength on: a node budget a move and, below 1900, a pick among the best "
     "lines, calibrated against stockfish's levels; the highest is full strength"},
    {"Clear Hash", OptionKind::Button, 0, 0, 0, nullptr, nullptr, nullptr, clearHash,
     "empties the transposition table, the pawn table, the evaluation cache and the move history, as at "
     "start-up"},
    {"Move Overhead", OptionKind::Spin, 0, 0, MaxMoveOverhead, nullptr, nullptr, &OptionValues::moveOverhead,
     setSpin,
     "milliseconds kept back from the clock (and from a movetime) for a GUI or a server that loses time "
     "in transit"},
    {"Use NNUE", OptionKind::Check, 0, 0, 0, nullptr, nullptr, &OptionValues::useNetwork, setUseNetwork,
     "the search evaluates with the network (EvalFile) instead of the hand-written evaluation, which a "
     "personality file changes"},
    {"EvalFile", OptionKind::String, 0, 0, 0, "<built-in>", nullptr, nullptr, setEvalFile,
     "the network Use NNUE evaluates with: a network file of the engine's format, or the one built in"},
    {"Personality", OptionKind::Combo, 0, 0, 0, "builtin", "builtin tuned strong", &OptionValues::personality,
     setPersonalityChoice,
     "the evaluation and search built in, by name: builtin (the engine's own), tuned (the tuned evaluation) or "
     "strong (the tuned evaluation with the selective search); a personalityFile in use wins until it is set "
     "to <empty>"},
    {"SyzygyPath", OptionKind::String, 0, 0, 0, "<empty>", nullptr, nullptr, setSyzygyPath,
     "folders of Syzygy endgame tables, separated by ':' (';' on Windows), case and inner blanks kept; "
     "setting it loads them and says how many tables of how many men it found"},
    {"SyzygyProbeDepth", OptionKind::Spin, 1, 1, 100, nullptr, nullptr, &OptionValues::syzygyProbeDepth,
     setSpin, "the least depth, in plies, at which the search asks the tables about a position"},
    {"Syzygy50MoveRule", OptionKind::Check, 1, 0, 0, nullptr, nullptr, &OptionValues::syzygy50MoveRule,
     setCheck,
     "a win the fifty-move rule spoils counts as a draw (and such a loss too); off, the tables' wins and "
     "losses count whatever the rule"},
    {"SyzygyProbeLimit", OptionKind::Spin, SyzygyMen, 0, SyzygyMen, nullptr, nullptr,
     &OptionValues::syzygyProbeLimit, setSpin,
     "the most men a position may have for the tables to be asked about it; 0 asks them nothing"},
    {"UCI_Chess960", OptionKind::Check, 0, 0, 0, nullptr, nullptr, &OptionValues::chess960, setCheck,
     "Chess960 from the next position command on: castling rights of any king and rook files (FEN in "
     "Shredder or X-FEN letters), castling moves written king takes own rook (e1h1)"},
};
const int UciOptionCount = int(sizeof UciOptions / sizeof UciOptions[0]);

void writeOptionLines(void (*write)(const char* format, ...)) {
    for (const UciOption& o : UciOptions) {
        char text[256];
        defaultText(o, text, sizeof text);
        switch (o.kind) {
        case OptionKind::Button: write("option name %s type button\n", o.name); break;
        case OptionKind::Spin:
            write("option name %s type spin default %s min %d max %d\n", o.name, text, o.min, o.max);
            break;
        case OptionKind::Combo: {
            // "var" before each of the choices.
            char vars[512] = "";
            int used = 0;
            for (const char* c = o.choices; *c && used < int(sizeof vars) - 8;) {
                while (*c == ' ') c++;
                const char* end = c;
                while (*end && *end != ' ') end++;
                if (end > c)
                    used +=
                        std::snprintf(vars + used, sizeof vars - size_t(used), " var %.*s", int(end - c), c);
                c = end;
            }
            write("option name %s type combo default %s%s\n", o.name, text, vars);
            break;
        }
        default: write("option name %s type %s default %s\n", o.name, kindName(o.kind), text); break;
        }
    }
    if (TuningOptions) writeSearchKeyOptionLines(write);
}

void writeOptionHelp(void (*writeLine)(const char* line)) {
    for (const UciOption& o : UciOptions) {
        char text[256], range[64] = "", line[1024];
        defaultText(o, text, sizeof text);
        if (o.kind == OptionKind::Spin) std::snprintf(range, sizeof range, " %d to %d,", o.min, o.max);
        if (o.kind == OptionKind::Button)
            std::snprintf(line, sizeof line, "    %-18s button: %s", o.name, o.help);
        else
            std::snprintf(line, sizeof line, "    %-18s %s%s default %s: %s", o.name, kindName(o.kind), range,
                          text, o.help);
        writeLine(line);
    }
}

void writeOptionMarkdown(void (*writeLine)(const char* line)) {
    writeLine("| Name | Type | Default | Range | Effect |");
    writeLine("|---|---|---|---|---|");
    for (const UciOption& o : UciOptions) {
        char text[256], range[512] = "", line[2048];
        defaultText(o, text, sizeof text);
        switch (o.kind) {
        case OptionKind::Spin: std::snprintf(range, sizeof range, "%d to %d", o.min, o.max); break;
        case OptionKind::Check: std::snprintf(range, sizeof range, "true, false"); break;
        case OptionKind::Combo: std::snprintf(range, sizeof range, "%s", o.choices); break;
        case OptionKind::String: std::snprintf(range, sizeof range, "text"); break;
        case OptionKind::Button: break;
        }
        std::snprintf(line, sizeof line, "| `%s` | %s | %s%s%s | %s | %s |", o.name, kindName(o.kind),
                      text[0] ? "`" : "", text, text[0] ? "`" : "", range, o.help);
        writeLine(line);
    }
}

void commandSetOption(Engine& e, int count, char** words, const char* line) {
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

    for (const UciOption& o : UciOptions) {
        if (!sameIgnoringCase(o.name, optionName)) continue;
        o.set(e, o, optionValue, line);
        return;
    }
    if (TuningOptions && setSearchKeyOption(e, optionName, optionValue)) return;
    sendLine("info string %s not recognized\n", optionName);
    writeLog("option %s (value %s) not understood.\n", optionName, optionValue);
}
