// The FEN reader on arbitrary text. A refused text must leave the record exactly as it was; an
// accepted one must give a whole position that writes back to a FEN reading the same, whose
// every move makes a whole child, and that the evaluation takes without fault (searches of
// such positions are the command-loop target's part: here they would cost most of the time).
// A bad side-to-move field ends the input (the engine would end the process).
#include <cstdint>
#include <cstring>

#include "board/fen.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "fuzz_support.h"
#include "movegen/generate.h"

namespace {

char Text[1024];

// The four castling rights, one bit each.
int castlingRights(const Position& pos) {
    const Bitboard r = pos.rights;
    return int(!(r & (bit(E1) | bit(H1)))) | int(!(r & (bit(E1) | bit(A1)))) << 1
         | int(!(r & (bit(E8) | bit(H8)))) << 2 | int(!(r & (bit(E8) | bit(A8)))) << 3;
}

void checkMoves(const Position& pos) {
    Move list[MaxMoves];
    const int count = genAllMoves(pos, list);
    fuzzCheck(count >= 0 && count <= MaxMoves, "move count outside the list");
    const int us = pos.ctm & 1;
    for (int i = 0; i < count; i++) {
        Position child;
        if (!makeLegalMove(pos, child, list[i])) continue;
        child.incheck = inCheck(child, us ^ 1);
        checkPosition(child, "child of an accepted fen");
        evaluate(child, FuzzEngine->eval);
    }
}

void readOne() {
    Position pos;
    std::memset(&pos, 0xA5, sizeof pos);
    Position before;
    std::memcpy(&before, &pos, sizeof pos);
    const int error = readFen(pos, Text);
    fuzzCheck(fenErrorText(error) != nullptr, "error without a text");
    if (error) {
        fuzzCheck(std::memcmp(&pos, &before, sizeof pos) == 0, "a refused fen changed the record");
        return;
    }
    fuzzCheck(pos.prev == nullptr, "fen root has a prev");
    checkPosition(pos, "accepted fen");

    // What writeFen gives reads back to the same placement and side to move.
    char written[FenBufferSize];
    writeFen(pos, written);
    fuzzCheck(std::strlen(written) < size_t(FenBufferSize), "written fen too long");
    Position again{};
    fuzzCheck(readFen(again, written) == 0, "written fen refused");
    fuzzCheck(std::memcmp(again.pieces, pos.pieces, sizeof pos.pieces) == 0 && (again.ctm & 1) == (pos.ctm & 1),
              "written fen reads back differently");

    // The whole FEN reads back to the same castling, en-passant square, counters and key. The
    // castling mask itself may differ where a right was named without its rook at home (its king
    // square stays unmarked), and with it the key's castling term.
    char full[FullFenBufferSize];
    writeFullFen(pos, full);
    fuzzCheck(std::strlen(full) < size_t(FullFenBufferSize), "written full fen too long");
    Position whole{};
    fuzzCheck(readFen(whole, full) == 0, "written full fen refused");
    fuzzCheck(castlingRights(whole) == castlingRights(pos) && whole.ep == pos.ep
                  && (whole.key ^ castleTerm(whole.rights)) == (pos.key ^ castleTerm(pos.rights))
                  && whole.halfmoves == pos.halfmoves && whole.movenumber == pos.movenumber,
              "written full fen reads back differently");

    evaluate(pos, FuzzEngine->eval);
    checkMoves(pos);

    // Read as Chess960, whose castling squares are exactly its rights: the whole FEN reads back
    // to the same mask and key.
    Position chess960{};
    if (readFen(chess960, Text, true) != 0) return;
    checkPosition(chess960, "accepted Chess960 fen");
    writeFullFen(chess960, full);
    fuzzCheck(std::strlen(full) < size_t(FullFenBufferSize), "written Chess960 fen too long");
    fuzzCheck(readFen(whole, full, true) == 0, "written Chess960 fen refused");
    fuzzCheck(whole.rights == chess960.rights && whole.key == chess960.key && whole.ep == chess960.ep,
              "written Chess960 fen reads back differently");
    checkMoves(chess960);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startEngineForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > sizeof Text - 1) size = sizeof Text - 1;
    std::memcpy(Text, data, size);
    Text[size] = 0;
    runInputOnly(readOne);
    FuzzEngine->pool.control.running.store(false);
    return 0;
}
