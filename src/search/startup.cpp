#include "search/startup.h"

#include "board/attacks.h"
#include "board/zobrist.h"
#include "search/node.h"

void initTables() {
    initReductionTable();
    initAttacks();
    initKeys();
}
