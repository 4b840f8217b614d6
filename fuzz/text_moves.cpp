// The text-move player on arbitrary words. The first byte picks a starting position (standard or
// Chess960); the rest is words (split at blanks, line ends and NUL bytes) played one after the
// other, each from the position the last accepted word reached. A word must be accepted exactly
// when it names, in any case, the text of a legal move; an accepted word gives a whole child
// chained to its parent, a refused one leaves the child record untouched.
#include <cstdint>
#include <cstring>

#include "board/fen.h"
#include "board/move.h"
#include "frame/text.h"
#include "fuzz_support.h"
#include "movegen/legal.h"
#include "movegen/textmove.h"

namespace {

const struct {
    const char* fen;
    bool chess960;
} Starts[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -", false},                        // promotions both ways
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", false},  // en passant
    {"r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq -", false},                         // castling through attack
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", false},                      // pins along the rank
    {"4k3/8/8/8/8/8/8/4K2R w K -", false},
    // Chess960: king and rook change places (f1g1), the king castles long towards the h-file
    // (b1a1), the b1 rook that shields c1, and the standard placement written king takes rook.
    {"r4kr1/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R4KR1 w AGag - 0 1", true},
    {"rk5r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/RK5R w AHah - 0 1", true},
    {"2k1r3/pp3ppp/2n5/8/8/2N5/PP3PPP/qRK1R3 w BEe - 0 1", true},
    {"r3k2r/8/8/8/8/5q2/8/R3K2R w KQkq -", true},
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
        if (readFen(StartRecords[i], Starts[i].fen, Starts[i].chess960) != 0)
            fuzzFault("a starting position is refused");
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
