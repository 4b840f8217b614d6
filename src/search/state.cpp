/*
 * Holds the shared search record and its full and limits-only resets.
 */
#include "search/state.h"

#include <cstring>

#include "search/node.h"

SearchState Search;
void (*InputHook)();

void resetSearchState() {
    std::memset(&Search, 0, sizeof Search);
    Search.ClearAtNextSearch = 1;
    Search.PollMask = PollInterval - 1;
    // Must follow the memset, which leaves NodeLimit 0 instead of NoNodeLimit.
    clearGoLimits();
}

void clearGoLimits() {
    SearchState& s = Search;
    s.NodeLimit = NoNodeLimit;
    s.NodesSpent = 0;
    s.MateLimit = 0;
    s.MultiPv = 1;
    s.SearchMoveCount = 0;
    s.Weaker = {};
}
