#include "search/bench.h"

#include "board/fen.h"
#include "frame/output.h"
#include "search/state.h"
#include "search/think.h"
#include "search/tt.h"

uint64_t runBench(int depth, void (*report)(int index, uint64_t nodes, int score, const char* fen)) {
    release(TT);
    TT = allocate(BenchHashMegabytes);
    void (*const hook)() = InputHook;
    const int muted = MuteReplies;
    InputHook = nullptr;
    MuteReplies = 1;

    uint64_t total = 0;
    static Position root;
    for (int i = 0; i < BenchPositionCount; i++) {
        if (readFen(root, BenchPositions[i]) != 0) {
            total = 0;
            break;
        }
        Search.ClearAtNextSearch = 1;
        Search.PonderFlag = 0;
        const int score = think(root, NoTimeLimit, depth, NoTimeLimit);
        total += Search.NodeCount;
        if (report) report(i, Search.NodeCount, score, BenchPositions[i]);
    }

    InputHook = hook;
    MuteReplies = muted;
    return total;
}
