// personality: help for writing personality files.
//
//   personality defaults      the built-in set as a personality file (personalities/defaults.txt)
//   personality defaults --search  the same, then every search key at its default
//   personality current FILE  the set loading FILE gives, every parameter listed (and every
//                             search key, when FILE sets any)
//   personality check FILE    what the loader makes of each line of FILE, and what it leaves at 0
//   personality keys          the search keys as a Markdown table (docs/search.md holds it)
//
// current and check read the file with the loader's own reader (uci/personality.h), so they see
// what the engine sees. check exits with 0 when FILE names every evaluation parameter and has no
// fault, 1 when it has one, 2 when it cannot be read (as for a wrong command line). Search keys
// need not be named: a key left out keeps its default.
#include <cstdio>
#include <cstring>
#include <string>

#include <algorithm>
#include <vector>

#include "board/score_pair.h"
#include "eval/bounds.h"
#include "eval/params.h"
#include "frame/text.h"
#include "search/search_params.h"
#include "uci/param_names.h"
#include "uci/personality.h"

namespace {

// The header of personalities/defaults.txt, which is this program's output.
const char* const DefaultsHeader =
    "# Ostrel's built-in evaluation parameters, every one of them: name, middlegame value, endgame value.\n"
    "# Values are tenths of a centipawn. Copy this file and change what you like: a personality file\n"
    "# replaces the whole set, so a parameter it leaves out becomes 0.\n";

// The header of the search keys' part of it.
const char* const KeysHeader =
    "# The search's keys, every one of them at its default: name, value (depths in half-plies, scores in\n"
    "# centipawns; docs/search.md says what each does). A key the file leaves out keeps its default.\n";

constexpr int LaneMin = -(1 << 30), LaneMax = (1 << 30) - 1;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s defaults [--search]  the built-in parameters as a personality file (and the\n"
                 "                                  search keys at their defaults)\n"
                 "       %s current FILE     the parameters loading FILE gives, every one listed\n"
                 "       %s check FILE       what the engine makes of each line of FILE\n"
                 "       %s keys             the search keys as a Markdown table\n",
                 program, program, program, program);
    return 2;
}

void printSet(const ScorePair* set) {
    for (int i = 0; i < EvalParamCount; i++)
        std::printf("%s %d %d\n", EvalParamTable[i].name, pairMg(set[i]), pairEg(set[i]));
}

void printKeys(const SearchParams& keys) {
    for (const SearchParamInfo& k : SearchParamTable) std::printf("%s %d\n", k.name, keys.*k.field);
}

// Reads path into set (and keys) as the engine would; on failure says why on standard error.
bool readSet(const char* path, ScorePair* set, int* changed,
             void (*onLine)(const PersonalityLine&, void*) = nullptr, void* context = nullptr,
             SearchKeys* keys = nullptr) {
    switch (readPersonality(path, set, changed, onLine, context, keys)) {
    case PersonalityRead::Done: return true;
    case PersonalityRead::Missing: std::fprintf(stderr, "personality: %s does not exist\n", path); break;
    case PersonalityRead::Unreadable: std::fprintf(stderr, "personality: %s cannot be read\n", path); break;
    }
    return false;
}

// What check has seen so far.
struct Report {
    int namedOn[EvalParamCount] = {};  // the last line naming each parameter, 0 for none
    int keyOn[SearchParamCount] = {};  // the last line setting each search key, 0 for none
    int comments = 0, blanks = 0;
    int skipped = 0, tooLong = 0, unknown = 0, badNumbers = 0, wraps = 0, repeated = 0, held = 0;
};

// The search key nearest to name (edit distance), or null when none is close.
const char* nearestKeyName(const char* name) {
    const char* best = nullptr;
    size_t bestDistance = 0;
    const std::string a = name;
    for (const SearchParamInfo& k : SearchParamTable) {
        const std::string b = k.name;
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); j++) row[j] = j;
        for (size_t i = 1; i <= a.size(); i++) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); j++) {
                const size_t above = row[j];
                const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
                row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
                diagonal = above;
            }
        }
        if (!best || row[b.size()] < bestDistance) {
            best = k.name;
            bestDistance = row[b.size()];
        }
    }
    return best && bestDistance * 3 <= std::max(a.size(), std::strlen(best)) ? best : nullptr;
}

// A search key's line: its value a whole number inside the key's range, the key named once.
void checkKey(const PersonalityLine& line, Report& report) {
    const SearchParamInfo& k = SearchParamTable[line.key];
    if (!line.keyWord.whole) {
        std::printf("line %d: bad number: %s \"%s\" is no whole number; the line is skipped\n", line.number,
                    line.name, line.keyWord.text);
        report.badNumbers++;
        return;
    }
    if (report.keyOn[line.key]) {
        std::printf("line %d: repeated: %s, also on line %d; the last one counts\n", line.number, line.name,
                    report.keyOn[line.key]);
        report.repeated++;
    }
    report.keyOn[line.key] = line.number;
    if (line.held) {
        std::printf("line %d: out of range: %s %s is held to %d, the key takes %d to %d\n", line.number,
                    line.name, line.keyWord.text, line.keyValue, k.min, k.max);
        report.held++;
    }
}

void checkValue(const PersonalityLine& line, const PersonalityValue& value, const char* lane, Report& report) {
    if (!value.whole) {
        std::printf("line %d: bad number: %s %s \"%s\" reads as %d\n", line.number, line.name, lane, value.text,
                    value.lane);
        report.badNumbers++;
    } else if (value.wraps) {
        std::printf("line %d: wraps: %s %s %s is stored as %d, a lane holds %d to %d\n", line.number, line.name,
                    lane, value.text, value.lane, LaneMin, LaneMax);
        report.wraps++;
    }
}

void checkLine(const PersonalityLine& line, void* context) {
    Report& report = *static_cast<Report*>(context);
    const int n = line.number;
    if (line.continued) {
        std::printf("line %d: too long: past %d characters the rest is read as a line of its own\n", n,
                    PersonalityLineRoom);
        report.tooLong++;
    }
    switch (line.kind) {
    case LineComment:
        std::printf("line %d: skipped: comment\n", n);
        report.comments++;
        return;
    case LineBlank:
        std::printf("line %d: skipped: blank\n", n);
        report.blanks++;
        return;
    case LineWordCount:
        std::printf("line %d: skipped: %d word%s, a parameter line has 3\n", n, line.words,
                    line.words == 1 ? "" : "s");
        if (const char* nearest = line.words == 2 ? nearestKeyName(line.name) : nullptr)
            std::printf("line %d: no search key is named %s (nearest: %s)\n", n, line.name, nearest);
        report.skipped++;
        return;
    case LineSearchKey: checkKey(line, report); return;
    case LineUsed: break;
    }
    if (line.param < 0) {
        const char* nearest = nearestParamName(line.name);
        if (nearest && sameIgnoringCase(nearest, line.name))
            std::printf("line %d: unknown name: %s (nearest: %s; names are case-sensitive)\n", n, line.name,
                        nearest);
        else if (nearest) std::printf("line %d: unknown name: %s (nearest: %s)\n", n, line.name, nearest);
        else std::printf("line %d: unknown name: %s (no parameter is close)\n", n, line.name);
        report.unknown++;
        return;
    }
    if (report.namedOn[line.param]) {
        std::printf("line %d: repeated: %s, also on line %d; the last one counts\n", n, line.name,
                    report.namedOn[line.param]);
        report.repeated++;
    }
    report.namedOn[line.param] = n;
    checkValue(line, line.mg, "mg", report);
    checkValue(line, line.eg, "eg", report);
}

// Values that each fit their lane can still add up past it in one evaluation, or past what the
// phase blend takes: says so for each lane where the set's bound passes a limit, with the
// parameters that bring the most to it, and returns how many lanes did.
int checkSums(const ScorePair* set) {
    EvalTables* tables = new EvalTables();
    for (int i = 0; i < EvalParamCount; i++) tables->params[i] = set[i];
    buildEvalTables(*tables);
    const LaneBounds bound = evalSumBound(*tables);
    delete tables;
    int wrapping = 0;
    for (bool endgame : {false, true}) {
        const int64_t total = endgame ? bound.eg : bound.mg;
        if (total <= BlendSumLimit) continue;
        wrapping++;
        std::vector<std::pair<int64_t, int>> shares;
        for (int i = 0; i < EvalParamCount; i++) {
            const LaneBounds alone = paramSumBound(set, i);
            shares.push_back({endgame ? alone.eg : alone.mg, i});
        }
        std::sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::string largest;
        for (size_t k = 0; k < shares.size() && k < 5 && shares[k].first > 0; k++)
            largest += std::string(k ? ", " : "") + EvalParamTable[shares[k].second].name + " "
                     + std::to_string(shares[k].first);
        std::printf(
            "sum wraps: the %s terms of one evaluation can add up to %lld, beyond the %lld the %s "
            "holds; the largest shares: %s\n",
            endgame ? "endgame" : "middlegame", (long long)total,
            (long long)(total > LaneSumLimit ? LaneSumLimit : BlendSumLimit),
            total > LaneSumLimit ? "lane" : "phase blend", largest.c_str());
    }
    return wrapping;
}

int check(const char* path) {
    Report report;
    ScorePair set[EvalParamCount];
    int changed = 0;
    if (!readSet(path, set, &changed, checkLine, &report)) return 2;
    const int sumWraps = checkSums(set);

    int named = 0;
    for (int i = 0; i < EvalParamCount; i++) {
        if (report.namedOn[i]) {
            named++;
            continue;
        }
        std::printf("missing: %s is not named and becomes 0 (built-in %d %d)\n", EvalParamTable[i].name,
                    EvalParamTable[i].mg, EvalParamTable[i].eg);
    }
    const int missing = EvalParamCount - named;
    const struct {
        int count;
        const char* what;
        bool counted;  // takes an s for more than one
    } faults[] = {{report.skipped, "skipped", false},   {report.tooLong, "too long", false},
                  {report.unknown, "unknown", false},   {report.badNumbers, "bad number", true},
                  {report.wraps, "wrap", true},         {report.repeated, "repeated", false},
                  {report.held, "out of range", false}, {missing, "missing", false},
                  {sumWraps, "sum wrap", true}};
    int total = 0;
    std::string detail;
    for (const auto& fault : faults) {
        if (!fault.count) continue;
        total += fault.count;
        char part[64];
        std::snprintf(part, sizeof part, "%s%d %s%s", detail.empty() ? " (" : ", ", fault.count, fault.what,
                      fault.counted && fault.count > 1 ? "s" : "");
        detail += part;
    }
    if (!detail.empty()) detail += ")";
    int keys = 0;
    for (int i = 0; i < SearchParamCount; i++) keys += report.keyOn[i] != 0;
    char keysPart[64] = "";
    if (keys) std::snprintf(keysPart, sizeof keysPart, ", %d of %d search keys set", keys, SearchParamCount);
    std::printf("summary: %d of %d parameters named%s, %d fault%s%s, loading reports %d changed\n", named,
                EvalParamCount, keysPart, total, total == 1 ? "" : "s", detail.c_str(), changed);
    return total ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool withKeys = argc == 3 && std::string(argv[2]) == "--search";
    if (command == "defaults" && (argc == 2 || withKeys)) {
        std::fputs(DefaultsHeader, stdout);
        ScorePair set[EvalParamCount];
        for (int i = 0; i < EvalParamCount; i++) set[i] = makePair(EvalParamTable[i].mg, EvalParamTable[i].eg);
        printSet(set);
        if (withKeys) {
            std::fputs(KeysHeader, stdout);
            SearchParams keys;
            defaultSearchParams(keys);
            printKeys(keys);
        }
        return 0;
    }
    if (command == "current" && argc == 3) {
        ScorePair set[EvalParamCount];
        SearchKeys keys;
        int changed = 0;
        if (!readSet(argv[2], set, &changed, nullptr, nullptr, &keys)) return 2;
        std::printf(
            "# The evaluation parameters loading %s gives: name, middlegame value, endgame value.\n"
            "# A parameter the file does not name is 0. Loading says %d parameters changed out of %d.\n",
            argv[2], changed, PersonalityNameCount);
        printSet(set);
        if (keys.changed) {
            std::printf(
                "# The search keys it gives: name, value; %d lines of the file set one, the others are at "
                "their defaults.\n",
                keys.changed);
            printKeys(keys.params);
        }
        return 0;
    }
    if (command == "check" && argc == 3) return check(argv[2]);
    if (command == "keys" && argc == 2) {
        std::printf("| Key | Default | Range | Effect |\n|---|---|---|---|\n");
        for (const SearchParamInfo& k : SearchParamTable)
            std::printf("| `%s` | %d | %d to %d | %s |\n", k.name, k.value, k.min, k.max, k.help);
        return 0;
    }
    return usage(argv[0]);
}
