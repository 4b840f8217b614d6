#include "search/state.h"

#include <cstring>

SearchState Search;
void (*InputHook)();

void resetSearchState() {
    std::memset(&Search, 0, sizeof Search);
    Search.ClearAtNextSearch = 1;
}
