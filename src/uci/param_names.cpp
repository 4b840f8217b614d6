/*
 * Looks evaluation parameters up by exact name, and for a name that misses finds the closest entry
 * by edit distance, with the shared prefix settling ties.
 */
#include "uci/param_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eval/params.h"
#include "frame/text.h"

namespace {

// Edit distance with the case of A to Z ignored.
int editDistance(const std::string& a, const std::string& b) {
    // One row serves the whole table: before pass i, row[j] is the cost of turning the first i - 1
    // characters of a into the first j of b.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = int(j);
    for (size_t i = 1; i <= a.size(); i++) {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); j++) {
            // Saved before the overwrite, since the next column needs it as its diagonal.
            const int above = row[j];
            const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

int commonPrefix(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && lowerAscii(a[n]) == lowerAscii(b[n])) n++;
    return int(n);
}

}  // namespace

int paramIndex(const char* name) {
    for (int i = 0; i < EvalParamCount; i++)
        if (std::strcmp(name, EvalParamTable[i].name) == 0) return i;
    return -1;
}

const char* nearestParamName(const char* name) {
    const std::string text = name;
    const char* best = nullptr;
    int bestDistance = 0, bestPrefix = 0;
    for (int i = 0; i < EvalParamCount; i++) {
        const std::string candidate = EvalParamTable[i].name;
        const int distance = editDistance(text, candidate), prefix = commonPrefix(text, candidate);
        // On equal distance only a longer common prefix displaces best, so a full tie keeps the
        // earlier table entry.
        if (best && (distance > bestDistance || (distance == bestDistance && prefix <= bestPrefix))) continue;
        best = EvalParamTable[i].name;
        bestDistance = distance;
        bestPrefix = prefix;
    }
    // A distance as large as the longer name is no better than rewriting it all: "ab" against "ba"
    // costs 2, not below 2, so null.
    return bestDistance < int(std::max(text.size(), std::strlen(best))) ? best : nullptr;
}
