/*
 * Gathers the table fills of four modules behind one start-up call.
 */
#include "search/startup.h"

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/params.h"
#include "search/node.h"

void initEngine() {
    initReductionTable();
    initAttacks();
    initKeys();
    initEvalTables();
}
