// The personality reader on arbitrary file contents: the input is written to a file and loaded
// as the "personalityFile" option would load it. Whatever the file holds, the rebuilt evaluation
// must then score a few positions and carry a short search without fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "fuzz_support.h"
#include "uci/personality.h"

namespace {

const char* const Probes[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "6k1/5ppp/8/8/8/8/1P3PPP/6K1 b - -",  // pawn ending
    "8/8/4k3/8/8/3BB3/8/4K3 w - -",       // pawnless
    "2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N2N2/PPP2PPP/R2QKB1R w KQ -",
    "8/8/8/4k3/8/8/4P3/4K3 w - -",  // king and pawn against king
};

Position ProbeRecords[sizeof Probes / sizeof Probes[0]];
char Path[4096];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startEngineForFuzzing();
    for (size_t i = 0; i < sizeof Probes / sizeof Probes[0]; i++)
        if (readFen(ProbeRecords[i], Probes[i]) != 0) fuzzFault("a probe position is refused");
    std::snprintf(Path, sizeof Path, "%s/personality.txt", makeScratchDirectory("personality"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(Path, "wb");
    if (!file) fuzzFault("cannot write the personality file");
    if (size && std::fwrite(data, 1, size, file) != size) fuzzFault("cannot write the personality file");
    std::fclose(file);

    Engine& e = *FuzzEngine;
    loadPersonality(e, Path);
    for (const Position& probe : ProbeRecords) evaluate(probe, e.eval);
    Position root = ProbeRecords[size % 2 ? 0 : 2];  // quiet ones: a few hundred nodes
    e.pool.workers[0]->clearAtNextSearch = true;
    searchBriefly(root, 2);
    return 0;
}
