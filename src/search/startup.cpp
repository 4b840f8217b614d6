/*
 * Builds the built-in search rules first, then the attacks and keys.
 */
#include "search/startup.h"

#include "board/attacks.h"
#include "board/zobrist.h"
#include "search/search_params.h"

void initTables() {
    initSearchRules();
    initAttacks();
    initKeys();
}
