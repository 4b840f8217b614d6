// The text-move player on arbitrary words. The first byte picks a starting position; the rest is
// words (split at blanks, line ends and NUL bytes) played one after the other, each from the
// position the last accepted word reached. A word must be accepted exactly when it names, in any
// case, the text of a legal move; an accepted word gives a whole child chained to its parent, a
// refused one leaves the child record untouched.
#include <cstdint>
#include <cstring>

#include "board/fen.h"
#include "board/move.h"
#include "frame/text.h"
#include "fuzz_support.h"
#include "movegen/legal.h"
#include "movegen/textmove.h"

namespace {

const char* const Starts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",                        // promotions both ways
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",  // en passant
    "r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq -",                         // castling through attack
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",                      // pins along the rank
    "4k3/8/8/8/8/8/8/4K2R w K -",
};
constexpr int StartCount = int(sizeof Starts / sizeof Starts[0]);

Position StartRecords[StartCount];
constexpr int ChainRoom = 600;
Position Chain[ChainRoom];

// The legal move whose text the word names, or 0.
Move namedLegalMove(const Position& pos, const char* word) {
    Move list[MaxMoves];
    const int count = genLegalMoves(pos, list);
    for (int i = 0; i < count; i++) {
        char text[6];
        moveText(list[i], text);
        if (sameIgnoringCase(text, word)) return list[i];
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startEngineForFuzzing();
    for (int i = 0; i < StartCount; i++)
        if (readFen(StartRecords[i], Starts[i]) != 0) fuzzFault("a starting position is refused");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Chain[0] = StartRecords[data[0] % StartCount];
    int ply = 0;
    char word[256];
    size_t at = 1;
    while (at < size && ply + 1 < ChainRoom) {
        size_t length = 0;
        while (at < size && (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == 0)) at++;
        while (at < size && !(data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == 0)) {
            if (length < sizeof word - 1) word[length++] = char(data[at]);
            at++;
        }
        word[length] = 0;
        if (!length) break;

        const Position& pos = Chain[ply];
        Position& child = Chain[ply + 1];
        std::memset(&child, 0x5A, sizeof child);
        Position untouched;
        std::memcpy(&untouched, &child, sizeof child);
        const bool legal = namedLegalMove(pos, word) != 0;
        const bool played = playTextMove(pos, child, word);
        fuzzCheck(played == legal, played ? "a word that names no legal move was played"
                                          : "a word naming a legal move was refused");
        if (!played) {
            fuzzCheck(std::memcmp(&child, &untouched, sizeof child) == 0, "a refused word changed the child");
            continue;
        }
        fuzzCheck(child.prev == &pos, "child not chained to its parent");
        checkPosition(child, "played child");
        ply++;
    }
    return 0;
}
