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

// Takes one line (split in place) the way the loader uses it.
PersonalityLine readLine(char* text, int number, bool continued) {
    PersonalityLine line = {number, continued, LineComment, 0, nullptr, {}, {}, 0, -1, 0};
    if (text[0] == '#') return line;
    line.words = countWords(text);
    // A fourth word is split off only to tell a line of three words from a longer one.
    char* words[5];
    const int split = splitWords(text, words, 4);
    if (split > 0 && words[0][0] == '#') return line;
    if (split != 3) {
        line.kind = split == 0 ? LineBlank : LineWordCount;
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

}  // namespace

bool fileExists(const char* path) { return pathExists(path); }

PersonalityRead readPersonality(const char* path, ScorePair* set, int* changed,
                                void (*onLine)(const PersonalityLine& line, void* context), void* context) {
    if (!fileExists(path)) return PersonalityRead::Missing;
    std::FILE* file = pathIsPlainFile(path) ? std::fopen(path, "r") : nullptr;
    if (!file) return PersonalityRead::Unreadable;

    std::memset(set, 0, EvalParamCount * sizeof *set);
    *changed = 0;
    char text[LineRoom];
    int number = 0;
    bool lineEnded = true;  // the last piece read closed its line
    while (std::fgets(text, LineRoom, file)) {
        const bool continued = !lineEnded;
        if (lineEnded) number++;
        const size_t length = std::strlen(text);
        lineEnded = length < size_t(PersonalityLineRoom) || text[length - 1] == '\n';
        const PersonalityLine line = readLine(text, number, continued);
        if (line.matches) set[line.param] = line.value;
        *changed += line.matches;
        if (onLine) onLine(line, context);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? PersonalityRead::Unreadable : PersonalityRead::Done;
}

bool loadPersonality(Engine& e, const char* path) {
    if (!path || !path[0] || sameIgnoringCase(path, "<empty>")) return false;

    // The file is read whole into a scratch set first, so that a read error leaves the current
    // parameters untouched.
    ScorePair scratch[EvalParamCount];
    int changed = 0;
    switch (readPersonality(path, scratch, &changed)) {
    case PersonalityRead::Missing:
        sendLine("info string personalityFile %s does not exist.\n", path);
        return false;
    case PersonalityRead::Unreadable:
        sendLine("info string personalityFile %s cannot be read.\n", path);
        return false;
    case PersonalityRead::Done: break;
    }

    std::memcpy(e.eval.params, scratch, sizeof scratch);
    std::snprintf(e.personality, sizeof e.personality, "%s (%d parameters changed out of %d)", path, changed,
                  PersonalityNameCount);
    sendLine("info string %d parameters changed out of %d total\n", changed, PersonalityNameCount);
    buildEvalTables(e.eval);
    return true;
}
