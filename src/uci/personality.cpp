#include "uci/personality.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/score_pair.h"
#include "eval/params.h"
#include "frame/output.h"
#include "frame/text.h"
#include "platform/platform.h"
#include "uci/engine.h"

namespace {

constexpr int LineRoom = PersonalityLineRoom + 1;  // fgets keeps one place for the closing 0

// The parameter a personality name sets, in the order the names are compared; rook7th comes a
// second time at the end, so a rook7th line counts twice.
int nameTarget(int entry) { return entry < EvalParamCount ? entry : int(P_rook7th); }

// A lane value written in decimal: optional sign, then digits up to the first other character
// (none gives 0). Only the low 31 bits are kept by the pair, so large values wrap.
int laneFromText(const char* text) {
    return int(uint32_t(static_cast<unsigned long long>(std::strtoll(text, nullptr, 10))));
}

// What a value word says besides its lane: whether it is a number to its end, and whether that
// number fits the lane (a number beyond the 64-bit range does not, whatever it wraps to).
PersonalityValue describeValue(const char* text, int lane) {
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    const bool outside = errno == ERANGE || number < -(1LL << 30) || number > (1LL << 30) - 1;
    return {text, lane, end != text && *end == 0, outside};
}

// The words of text, all of them (the loader splits off at most four).
int countWords(const char* text) {
    int count = 0;
    for (const char* p = text; *p; p++)
        if (!isBlank(*p) && (p == text || isBlank(p[-1]))) count++;
    return count;
}

// A search key's line, "name value", when name is a key's: the value is taken when it is a whole
// number, held to the key's range.
void readSearchKey(PersonalityLine& line, char** words) {
    line.name = words[0];
    const int key = searchParamIndex(words[0]);
    if (key < 0) return;
    line.kind = LineSearchKey;
    line.key = key;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(words[1], &end, 10);
    line.keyWord = {words[1], 0, end != words[1] && *end == 0, errno == ERANGE};
    const SearchParamInfo& info = SearchParamTable[key];
    const long long held = number < info.min ? info.min : number > info.max ? info.max : number;
    line.keyValue = int(held);
    line.held = held != number || line.keyWord.wraps;
}

// Takes one line (split in place) the way the loader uses it.
PersonalityLine readLine(char* text, int number, bool continued) {
    PersonalityLine line = {number, continued, LineComment, 0, nullptr, {}, {}, 0, -1, 0, -1, {}, 0, false};
    if (text[0] == '#') return line;
    line.words = countWords(text);
    // A fourth word is split off only to tell a line of three words from a longer one.
    char* words[5];
    const int split = splitWords(text, words, 4);
    if (split > 0 && words[0][0] == '#') return line;
    if (split != 3) {
        line.kind = split == 0 ? LineBlank : LineWordCount;
        if (split == 2) readSearchKey(line, words);
        return line;
    }
    line.kind = LineUsed;
    line.name = words[0];
    line.value = makePair(laneFromText(words[1]), laneFromText(words[2]));
    line.mg = describeValue(words[1], pairMg(line.value));
    line.eg = describeValue(words[2], pairEg(line.value));
    for (int entry = 0; entry < PersonalityNameCount; entry++) {
        if (std::strcmp(words[0], EvalParamTable[nameTarget(entry)].name) != 0) continue;
        line.param = nameTarget(entry);
        line.matches++;
    }
    return line;
}

// Where the reader takes its lines from: a file, or a text in memory; one piece at a time, as
// fgets gives them (at most LineRoom - 1 characters, up to and with the line end).
struct LineSource {
    std::FILE* file;
    const char* text;
};

bool nextPiece(LineSource& source, char* piece) {
    if (source.file) return std::fgets(piece, LineRoom, source.file) != nullptr;
    if (!*source.text) return false;
    int n = 0;
    while (n < LineRoom - 1 && source.text[n]) {
        piece[n] = source.text[n];
        if (source.text[n++] == '\n') break;
    }
    piece[n] = 0;
    source.text += n;
    return true;
}

void readLines(LineSource source, ScorePair* set, int* changed,
               void (*onLine)(const PersonalityLine& line, void* context), void* context, SearchKeys* keys) {
    std::memset(set, 0, EvalParamCount * sizeof *set);
    *changed = 0;
    if (keys) {
        defaultSearchParams(keys->params);
        keys->changed = 0;
    }
    char text[LineRoom];
    int number = 0;
    bool lineEnded = true;  // the last piece read closed its line
    while (nextPiece(source, text)) {
        const bool continued = !lineEnded;
        if (lineEnded) number++;
        const size_t length = std::strlen(text);
        lineEnded = length < size_t(PersonalityLineRoom) || text[length - 1] == '\n';
        const PersonalityLine line = readLine(text, number, continued);
        if (line.matches) set[line.param] = line.value;
        *changed += line.matches;
        if (keys && line.kind == LineSearchKey && line.keyWord.whole) {
            keys->params.*SearchParamTable[line.key].field = line.keyValue;
            keys->changed++;
        }
        if (onLine) onLine(line, context);
    }
}

}  // namespace

bool fileExists(const char* path) { return pathExists(path); }

PersonalityRead readPersonality(const char* path, ScorePair* set, int* changed,
                                void (*onLine)(const PersonalityLine& line, void* context), void* context,
                                SearchKeys* keys) {
    if (!fileExists(path)) return PersonalityRead::Missing;
    std::FILE* file = pathIsPlainFile(path) ? std::fopen(path, "r") : nullptr;
    if (!file) return PersonalityRead::Unreadable;
    readLines({file, nullptr}, set, changed, onLine, context, keys);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? PersonalityRead::Unreadable : PersonalityRead::Done;
}

void readPersonalityText(const char* text, ScorePair* set, int* changed,
                         void (*onLine)(const PersonalityLine& line, void* context), void* context,
                         SearchKeys* keys) {
    readLines({nullptr, text}, set, changed, onLine, context, keys);
}

namespace {

// Names the parameters in use and says how many a file or a text changed, as the reply to loading
// it; the search keys only where it set any, so that a file of evaluation lines alone is answered
// as it always was.
void reportChanged(Engine& e, const char* name, int changed, const SearchKeys& keys) {
    if (keys.changed) {
        std::snprintf(e.personality, sizeof e.personality,
                      "%s (%d parameters changed out of %d, %d search keys set)", name, changed,
                      PersonalityNameCount, keys.changed);
        sendLine("info string %d parameters changed out of %d total\n", changed, PersonalityNameCount);
        sendLine("info string %d search keys set out of %d\n", keys.changed, SearchParamCount);
    } else {
        std::snprintf(e.personality, sizeof e.personality, "%s (%d parameters changed out of %d)", name,
                      changed, PersonalityNameCount);
        sendLine("info string %d parameters changed out of %d total\n", changed, PersonalityNameCount);
    }
}

}  // namespace

// The texts of personalities/tuned.txt and personalities/strong.txt, compiled in by
// cmake/embed_text.cmake.
extern const unsigned char TunedPersonalityText[];
extern const unsigned char StrongPersonalityText[];

const BuiltInPersonality BuiltInPersonalities[] = {
    {"builtin", nullptr},
    {"tuned", TunedPersonalityText},
    {"strong", StrongPersonalityText},
};
const int BuiltInPersonalityCount = int(sizeof BuiltInPersonalities / sizeof BuiltInPersonalities[0]);

int builtInPersonalityIndex(const char* name) {
    for (int i = 0; i < BuiltInPersonalityCount; i++)
        if (sameIgnoringCase(name, BuiltInPersonalities[i].name)) return i;
    return -1;
}

void builtInPersonality(int index, EvalTables& eval, SearchParams& params) {
    const unsigned char* text = BuiltInPersonalities[index].text;
    if (!text) {
        defaultEvalTables(eval);
        defaultSearchParams(params);
        return;
    }
    SearchKeys keys;
    int changed = 0;
    readPersonalityText(reinterpret_cast<const char*>(text), eval.params, &changed, nullptr, nullptr, &keys);
    buildEvalTables(eval);
    params = keys.params;
}

void buildEngineSearch(Engine& e) {
    SearchParams p = e.searchParams;
    for (int i = 0; i < SearchParamCount; i++)
        if (e.searchKeySet[i]) p.*SearchParamTable[i].field = e.searchKeyValue[i];
    buildSearchRules(e.search, p);
}

void useBuiltInPersonality(Engine& e, int index) {
    builtInPersonality(index, e.eval, e.searchParams);
    buildEngineSearch(e);
    if (BuiltInPersonalities[index].text)
        std::snprintf(e.personality, sizeof e.personality, "%s (built in)", BuiltInPersonalities[index].name);
    else std::strcpy(e.personality, "built-in");
}

bool loadPersonality(Engine& e, const char* path) {
    if (!path || !path[0] || sameIgnoringCase(path, "<empty>")) return false;

    // The file is read whole into a scratch set first, so that a read error leaves the current
    // parameters untouched.
    ScorePair scratch[EvalParamCount];
    SearchKeys keys;
    int changed = 0;
    switch (readPersonality(path, scratch, &changed, nullptr, nullptr, &keys)) {
    case PersonalityRead::Missing:
        sendLine("info string personalityFile %s does not exist.\n", path);
        return false;
    case PersonalityRead::Unreadable:
        sendLine("info string personalityFile %s cannot be read.\n", path);
        return false;
    case PersonalityRead::Done: break;
    }

    std::memcpy(e.eval.params, scratch, sizeof scratch);
    reportChanged(e, path, changed, keys);
    buildEvalTables(e.eval);
    e.searchParams = keys.params;
    buildEngineSearch(e);
    return true;
}
