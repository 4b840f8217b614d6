/*
 * Makes, frees and ends the engine record. Creation sets the defaults, then loads the network and
 * takes the search pool, giving null if either fails; destruction first waits for the search,
 * which works on what is then released.
 */
#include "uci/engine.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "search/strength.h"
#include "search/tt.h"
#include "uci/personality.h"

Engine* createEngine() {
    // The empty parentheses zero the record first, so fields not set below, such as inputOnlyJump
    // and inputEnded, start null or false.
    Engine* e = new (std::nothrow) Engine();
    if (!e) return nullptr;
    e->options = {.hash = HashDefaultMegabytes,
                  .ponder = 1,
                  .threads = 1,
                  .multiPv = 1,
                  .limitStrength = 0,
                  .elo = FullStrengthElo,
                  .moveOverhead = 0,
                  .useNetwork = 0,
                  .personality = 0,
                  .syzygyProbeDepth = 1,
                  .syzygy50MoveRule = 1,
                  .syzygyProbeLimit = SyzygyMen,
                  .chess960 = 0};
    e->game.status = GameStatus::NotSet;
    useBuiltInPersonality(*e, 0);
    std::strcpy(e->syzygyPath, "<empty>");
    if (loadBuiltInNetwork(e->network) != nullptr) {
        delete e;
        return nullptr;
    }
    std::strcpy(e->networkName, "<built-in>");
    e->searchBesideInput = HasThreads;
    // The table is left uncleared: the first search empties it. In the browser it is taken at the
    // first search (search/tt.h says why).
    if (!createPool(e->pool, HashAtFirstSearch ? 0 : e->options.hash)) {
        delete e;
        return nullptr;
    }
    return e;
}

void destroyEngine(Engine* engine) {
    if (!engine) return;
    waitForSearch(engine->pool);
    if (engine->tablebases.loaded) unloadTablebases();
    destroyPool(engine->pool);
    releaseNetwork(engine->network);
    delete engine;
}

void endEngine(Engine& e, int status) {
    // The jump makes the driver's setjmp return 1 and drops status; without a driver the process
    // exits with it.
    if (e.inputOnlyJump) std::longjmp(*e.inputOnlyJump, 1);
    std::exit(status);
}
