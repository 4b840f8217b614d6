#include "uci/personality.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/score_pair.h"
#include "eval/params.h"
#include "frame/output.h"
#include "frame/text.h"
#include "platform/platform.h"
#include "search/tt.h"

namespace {

constexpr int LineRoom = 1023;  // a line gives at most 1022 characters; the rest is the next line

// The parameter a personality name sets, in the order the names are compared; rook7th comes a
// second time at the end, so a rook7th line counts twice.
int nameTarget(int entry) { return entry < EvalParamCount ? entry : int(P_rook7th); }

// A lane value written in decimal: optional sign, then digits up to the first other character
// (none gives 0). Only the low 31 bits are kept by the pair, so large values wrap.
int laneFromText(const char* text) {
    return int(uint32_t(static_cast<unsigned long long>(std::strtoll(text, nullptr, 10))));
}

// Applies one line to the scratch parameters; returns how many names it matched.
int applyLine(char* line, ScorePair* scratch) {
    if (line[0] == '#') return 0;
    // A fourth word is split off only to tell a line of three words from a longer one.
    char* words[5];
    if (splitWords(line, words, 4) != 3 || words[0][0] == '#') return 0;
    const ScorePair value = makePair(laneFromText(words[1]), laneFromText(words[2]));
    int matches = 0;
    for (int entry = 0; entry < PersonalityNameCount; entry++) {
        const int target = nameTarget(entry);
        if (std::strcmp(words[0], EvalParamTable[target].name) != 0) continue;
        scratch[target] = value;
        matches++;
    }
    return matches;
}

}  // namespace

bool fileExists(const char* path) { return pathExists(path); }

void loadPersonality(const char* path) {
    if (!path || !path[0] || sameIgnoringCase(path, "<empty>")) return;
    if (!fileExists(path)) {
        sendLine("info string personalityFile %s does not exist.\n", path);
        return;
    }

    // The file is read whole into a scratch set first, so that a read error leaves the
    // current parameters untouched. A folder, a pipe or a device (/dev/zero, a FIFO) is not
    // opened at all: reading it could wait or go on for ever.
    std::FILE* file = pathIsPlainFile(path) ? std::fopen(path, "r") : nullptr;
    if (!file) {
        sendLine("info string personalityFile %s cannot be read.\n", path);
        return;
    }
    ScorePair scratch[EvalParamCount] = {};
    int changed = 0;
    char line[LineRoom];
    while (std::fgets(line, LineRoom, file)) changed += applyLine(line, scratch);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        sendLine("info string personalityFile %s cannot be read.\n", path);
        return;
    }

    std::memcpy(EvalParams, scratch, sizeof scratch);
    sendLine("info string %d parameters changed out of %d total\n", changed, PersonalityNameCount);
    initEvalTables();
    clear(TT);  // its scores were searched with the old parameters
}
