// Positions with game results, the material the parameter tuner (tools/tune.cpp) fits the
// evaluation to: the line format of a data file, the 40-byte record a position is kept in (a
// million of them fit in 40 MB), the quiet leaf that stands for a position, and the split of the
// positions into those the fit sees and those held out to judge it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/params.h"

struct Worker;

// A game result in white's half points: 2 white won, 1 drawn, 0 black won.
constexpr int WhiteWon = 2, Drawn = 1, BlackWon = 0;

// A judge's score (centipawns, white's view) that a data line may carry after its result: at
// most ScoreLimit either way; NoScore marks a position without one.
constexpr int ScoreLimit = 32767, NoScore = -32768;

// A position without its history, a result and a score. The men are listed by square, a1 first: man i
// is the 4-bit code colour * 8 + kind in the low half of men[i / 2] for even i, the high half for
// odd i. Castling keeps the six squares the rights are read from (a set bit: that right is gone).
struct PackedPosition {
    uint64_t occupied;  // squares holding a man
    uint8_t men[16];
    uint8_t side;      // side to move
    uint8_t castling;  // rights on a1, e1, h1, a8, e8, h8: bits 0 to 5
    uint8_t ep;        // en-passant square, or NoEnPassant
    uint8_t result;    // WhiteWon, Drawn or BlackWon
    uint32_t group;    // free for the record's owner (the tuner: the group of lines it was read in)
    int16_t score;     // the judge's score, or NoScore
};
static_assert(sizeof(PackedPosition) == 40);

constexpr uint8_t NoEnPassant = 64;

PackedPosition packPosition(const Position& pos, int result, int score = NoScore);

// The position again: boards, side to move (ctm 0 or 1), check flag, castling rights, en-passant
// square, both keys and the phase as the FEN reader sets them; no last move and no parent.
void unpackPosition(const PackedPosition& packed, Position& pos);

// What a line of a data file holds.
enum class DataLine {
    Position,  // a position and its result
    Comment,   // the first word starts with '#'
    Blank,     // no words at all
    Bad,       // a FEN the reader refuses, or no result word where one belongs
    BadScore,  // a position and a result, then a word that is no score
};

// Reads one line of a data file: the FEN fields, then the result from white's view, "1-0", "0-1"
// or "1/2-1/2", and optionally a score: a whole number of centipawns from white's view, at most
// ScoreLimit either way, as the last word. A Position line fills pos, result (WhiteWon, Drawn or
// BlackWon) and score (NoScore when the line has none); the others leave all three alone.
DataLine readDataLine(const char* text, Position& pos, int& result, int& score);

// The position at the end of the principal line of a quiescence search of root (which has its
// true check flag), searched by worker under the evaluation's tables and without a transposition
// table: the quiet position the search scores root by. False when the search finds a mate, which
// no evaluation would tell. The worker's node count starts afresh.
bool quietLeaf(Worker& worker, const EvalTables& tables, const Position& root, Position& leaf);

// True for the given share of all keys, the ones held out of the fit; the key's bits are mixed
// first, so that keys that differ little (group numbers) split as well as Zobrist keys do. The
// same key always lands on the same side. Shares outside 0 to 1 hold nothing or everything out.
bool isHeldOut(uint64_t key, double share);
