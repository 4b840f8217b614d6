#include "tuning/training.h"

#include <cstring>

#include "board/check.h"
#include "board/fen.h"
#include "board/phase.h"
#include "board/zobrist.h"
#include "frame/text.h"
#include "movegen/makemove.h"
#include "search/control.h"
#include "search/node.h"
#include "search/root.h"
#include "search/search.h"
#include "search/tt.h"
#include "search/worker.h"

namespace {

// The squares castling rights are read from, in the order of PackedPosition::castling.
constexpr int CastlingSquares[6] = {A1, E1, H1, A8, E8, H8};

// Every square of ranks 1 and 8 marked, as the FEN reader starts: a right exists only where
// its squares are unmarked.
constexpr Bitboard NoRights = Rank1Bits | Rank8Bits;

}  // namespace

PackedPosition packPosition(const Position& pos, int result, int score) {
    PackedPosition packed = {};
    packed.occupied = occupancy(pos);
    int i = 0;
    for (Bitboard b = packed.occupied; b; i++) {
        const int sq = popLowest(b);
        const int colour = (pos.pieces[White][0] & bit(sq)) ? White : Black;
        const int code = colour * 8 + kindOn(pos, colour, sq);
        packed.men[i / 2] |= uint8_t(i & 1 ? code << 4 : code);
    }
    packed.side = uint8_t(sideToMove(pos));
    for (int k = 0; k < 6; k++)
        if (pos.rights & bit(CastlingSquares[k])) packed.castling |= uint8_t(1 << k);
    packed.ep = pos.ep ? uint8_t(bitscan(pos.ep)) : NoEnPassant;
    packed.result = uint8_t(result);
    packed.score = int16_t(score);
    return packed;
}

void unpackPosition(const PackedPosition& packed, Position& pos) {
    pos = Position{};
    int i = 0;
    for (Bitboard b = packed.occupied; b; i++) {
        const int sq = popLowest(b);
        const int code = (packed.men[i / 2] >> (i & 1 ? 4 : 0)) & 15;
        pos.pieces[code >> 3][0] |= bit(sq);
        pos.pieces[code >> 3][code & 7] |= bit(sq);
    }
    pos.ctm = packed.side;
    pos.rights = NoRights;
    for (int k = 0; k < 6; k++)
        if (!(packed.castling & (1 << k))) pos.rights &= ~bit(CastlingSquares[k]);
    pos.ep = packed.ep == NoEnPassant ? 0 : bit(packed.ep);
    pos.incheck = kingAttacked(pos, packed.side);
    pos.key = computeKey(pos);
    pos.pawnkey = computePawnKey(pos);
    pos.phase = phaseOf(pos);
}

namespace {

// The word that ends before end (after any blanks), as [word, end); word == end when none is left.
const char* lastWord(const char* start, const char*& end) {
    while (end > start && isBlank(end[-1])) end--;
    const char* word = end;
    while (word > start && !isBlank(word[-1])) word--;
    return word;
}

// WhiteWon, Drawn or BlackWon for a result word, else -1.
int resultOf(const char* word, const char* end) {
    const size_t length = size_t(end - word);
    const auto is = [&](const char* name) {
        return length == std::strlen(name) && !std::strncmp(word, name, length);
    };
    return is("1-0") ? WhiteWon : is("0-1") ? BlackWon : is("1/2-1/2") ? Drawn : -1;
}

// A whole number of at most ScoreLimit either way, with an optional sign, is the word; false
// for anything else (a fraction, a mate word, a number out of range).
bool readScore(const char* word, const char* end, int& score) {
    const char* at = word;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') at++;
    if (at == end) return false;
    long value = 0;
    for (; at < end; at++) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + (*at - '0');
        if (value > ScoreLimit) return false;
    }
    score = int(negative ? -value : value);
    return true;
}

}  // namespace

DataLine readDataLine(const char* text, Position& pos, int& result, int& score) {
    const char* start = text;
    while (isBlank(*start)) start++;
    if (*start == 0) return DataLine::Blank;
    if (*start == '#') return DataLine::Comment;

    // The result is the last word, or the one before it when a score follows; the FEN fields
    // are everything before the result.
    const char* end = start + std::strlen(start);
    const char* word = lastWord(start, end);
    int value = resultOf(word, end);
    const char* scoreWord = nullptr;
    const char* scoreEnd = nullptr;
    if (value < 0) {
        scoreWord = word, scoreEnd = end;
        end = word;
        word = lastWord(start, end);
        value = resultOf(word, end);
        if (value < 0) return DataLine::Bad;
    }

    // An empty FEN would read as the start position.
    const size_t fenLength = size_t(word - start);
    if (fenLength == 0 || fenLength > size_t(FenTextLimit)) return DataLine::Bad;
    char fen[FenTextLimit + 1];
    std::memcpy(fen, start, fenLength);
    fen[fenLength] = 0;
    Position read;
    if (readFen(read, fen) != 0) return DataLine::Bad;
    int judged = NoScore;
    if (scoreWord && !readScore(scoreWord, scoreEnd, judged)) return DataLine::BadScore;
    pos = read;
    result = value;
    score = judged;
    return DataLine::Position;
}

bool quietLeaf(Worker& worker, const EvalTables& tables, const Position& root, Position& leaf) {
    // A table entry could cut the line short (a zero-window node takes its bound), and a table
    // would hold scores of other parameters: search without one, with no clock and no input.
    SearchControl control{};
    TransTable none{};
    prepareControl(control, depthLimits(1), &none, &tables);
    startWorker(worker, control);
    setRoot(worker, root);
    Move pv[MaxPv];
    const int score = qsearch(worker, root, -Infinite, Infinite, 0, 0, pv);
    worker.control = nullptr;  // the control was this call's own
    worker.table = {};
    if (score > MateBound || score < -MateBound) return false;

    Position line[2] = {root, {}};
    int at = 0;
    for (int i = 0; pv[i]; i++, at ^= 1) makeMove(line[at], line[at ^ 1], pv[i]);
    leaf = line[at];
    leaf.incheck = kingAttacked(leaf, sideToMove(leaf));
    leaf.prev = nullptr;
    return true;
}

bool isHeldOut(uint64_t key, double share) {
    // splitmix64's output function: keys 0, 1, 2, ... come out as unrelated numbers.
    uint64_t z = key + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0) < share;
}
