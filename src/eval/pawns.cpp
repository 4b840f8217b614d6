#include "eval/pawns.h"

#include <cassert>
#include <cstdlib>

#include "board/attacks.h"
#include "board/score_pair.h"
#include "eval/params.h"
#include "eval/term_trace.h"

namespace {

// One rank back, towards c's own side.
inline Bitboard backward(int c, Bitboard b) { return pawnStep(b, c ^ 1); }

// The set with every square ahead of (behind) its members on the same file, seen from c.
inline Bitboard frontFill(int c, Bitboard b) { return c == White ? northFill(b) : southFill(b); }
inline Bitboard rearFill(int c, Bitboard b) { return c == White ? southFill(b) : northFill(b); }

inline int relativeRank(int c, int sq) { return c == White ? rankOf(sq) : 7 - rankOf(sq); }

inline int distance(int a, int b) {
    int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

// The terms below are written once and shown to a sink as they are added: evalPawns passes
// NoTrace, whose calls are empty and vanish, and tracePawns one that files every term by side
// and group. term() gets side's share of a group; passer() gets one passed pawn with its three
// values (its own and the two king-distance shares), which go to no term() call.
struct NoTrace {
    void term(int, TraceGroup, ScorePair) {}
    void passer(int, const PasserTrace&) {}
};

struct PawnTraceSink {
    PawnTrace& out;

    void term(int side, TraceGroup group, ScorePair v) {
        assert(group == TracePawns || group == TraceKingSafety);
        ScorePair& sum = group == TraceKingSafety ? out.king[side] : out.structure[side];
        sum = pairAdd(sum, v);
    }
    void passer(int c, const PasserTrace& p) {
        out.passers[c][out.passerCount[c]++] = p;
        out.passed[c] = pairAdd(pairAdd(out.passed[c], p.value), p.ownKing);
        out.passed[c ^ 1] = pairAdd(out.passed[c ^ 1], p.enemyKing);
    }
};

// Terms 1 to 8 for side c: structure, passed and candidate pawns. The king distances to each
// passer's stop square go to both sums; the advanced passers are listed in `passers`.
template <class Sink>
void structureTerms(const Position& pos, const EvalTables& t, int c, ScorePair sum[2], uint8_t* passers,
                    Sink sink) {
    const int o = c ^ 1;
    const Bitboard own = pos.pieces[c][Pawn], enemy = pos.pieces[o][Pawn], all = own | enemy;
    const Bitboard att = pawnAttacks(c, own), enemyAtt = pawnAttacks(o, enemy);
    const Bitboard beside = neighbourSquares(own);
    const Bitboard files = northFill(southFill(own));
    const Bitboard enemyFiles = northFill(southFill(enemy));
    const Bitboard adjacent = neighbourSquares(files);
    const Bitboard supported = own & (beside | att);
    ScorePair s = sum[c];
    auto add = [&](ScorePair v) {
        s = pairAdd(s, v);
        sink.term(c, TracePawns, v);
    };

    // 1-3: islands, doubled pawns, squares the pawns attack.
    add(t.islandTable[files & 0xFF]);
    add(t.pdoubledTable[popcount(own) - popcount(files & 0xFF)]);
    add(t.predundantTable[popcount(att)]);

    // 4: isolated pawns, on files with and without enemy pawns.
    const Bitboard isolated = own & ~adjacent;
    add(t.isohTable[popcount(isolated & enemyFiles)]);
    add(t.isooTable[popcount(isolated & ~enemyFiles)]);

    // 5: pawns beside or defended by an own pawn.
    add(t.duofendedTable[popcount(supported)]);

    // 6: backward pawns, judged by their stop squares (one per pawn, so counts carry over).
    const Bitboard backwardPawns = own & ~frontFill(c, att) & adjacent & ~(beside | att);
    const Bitboard stops = pawnStep(backwardPawns, c);
    add(t.pbkwdTable[popcount(stops & (enemyAtt | all))]);
    add(t.blockedopenTable[popcount(stops & enemyAtt & ~rearFill(c, all))]);

    // 7: passed pawns.
    const Bitboard frontFree = own & ~rearFill(c, backward(c, own) | enemy);
    const Bitboard passed = frontFree & ~rearFill(c, enemyAtt);
    const int ownKing = kingSquare(pos, c), enemyKing = kingSquare(pos, o);
    int listed = 0;
    for (Bitboard b = passed; b;) {
        const int sq = popLowest(b);
        const int rel = relativeRank(c, sq);
        const bool advanced = rel >= 4 && rel <= 6;
        if (advanced) passers[listed++] = uint8_t(sq);
        const int stop = c == White ? sq + 8 : sq - 8;
        const int ownDistance = distance(ownKing, stop);
        const ScorePair ownShare = t.passerKingTable[ownDistance];
        s = pairAdd(s, ownShare);
        const int enemyDistance = distance(enemyKing, stop);
        const ScorePair enemyShare = t.passerKingTable[enemyDistance];
        sum[o] = pairAdd(sum[o], enemyShare);
        const ScorePair value = t.passerTable[c][sq];
        s = pairAdd(s, value);
        // How the pawn fares on its next step is for the piece terms to say.
        sink.passer(c, {.square = sq,
                        .value = value,
                        .ownDistance = ownDistance,
                        .enemyDistance = enemyDistance,
                        .ownKing = ownShare,
                        .enemyKing = enemyShare,
                        .advanced = advanced});
    }

    // 8: candidate passers, with at most one enemy pawn left in their way.
    for (Bitboard b = frontFree & supported & ~passed; b;) {
        const int sq = popLowest(b);
        if (popcount(attackSpan[c][sq] & enemy) <= 1) add(t.candidateTable[c][sq]);
    }
    sum[c] = s;
}

// Terms 9 to 11 for side c: shelter in front of the own king, storm against the enemy king,
// and a king on its back rank without an escape square.
template <class Sink>
ScorePair kingTerms(const Position& pos, const EvalTables& t, int c, Sink sink) {
    const int o = c ^ 1;
    const Bitboard own = pos.pieces[c][Pawn];
    const int ownKing = kingSquare(pos, c), enemyKing = kingSquare(pos, o);
    ScorePair s = 0;
    auto add = [&](ScorePair v) {
        s = pairAdd(s, v);
        sink.term(c, TraceKingSafety, v);
    };

    for (Bitboard b = own & ThreeFiles[ownKing]; b;) {
        const int sq = popLowest(b);
        const ScorePair v = t.shelterTable[relativeRank(c, sq)];
        add(v);
        if (fileOf(sq) == fileOf(ownKing)) add(v);
    }
    for (Bitboard b = own & ThreeFiles[enemyKing]; b;) {
        const int sq = popLowest(b);
        add(t.stormTable[relativeRank(c, sq)]);
    }
    if (relativeRank(c, ownKing) == 0) {
        const Bitboard front = KingAttacks[ownKing] & (c == White ? Rank2Bits : Rank7Bits);
        if (!(front & ~own)) add(t.params[P_luftp]);
    }
    return s;
}

// The pawn score, white's sum minus black's; the advanced passers of each side are listed in
// whitePassers and blackPassers, which the caller has cleared.
template <class Sink>
ScorePair pawnScore(const Position& pos, const EvalTables& t, uint8_t* whitePassers, uint8_t* blackPassers,
                    Sink sink) {
    ScorePair sum[2] = {0, 0};
    structureTerms(pos, t, White, sum, whitePassers, sink);
    structureTerms(pos, t, Black, sum, blackPassers, sink);
    sum[White] = pairAdd(sum[White], kingTerms(pos, t, White, sink));
    sum[Black] = pairAdd(sum[Black], kingTerms(pos, t, Black, sink));
    return pairSub(sum[White], sum[Black]);
}

}  // namespace

void fillPawnEntry(const Position& pos, const EvalTables& t, PawnEntry& e) {
    e.key = pos.pawnkey;
    for (int i = 0; i < 8; i++) e.whitePassers[i] = e.blackPassers[i] = 0;
    e.score = pawnScore(pos, t, e.whitePassers, e.blackPassers, NoTrace{});
}

ScorePair evalPawns(const Position& pos, const EvalTables& t, PawnTable& table, PawnEntry*& entry) {
    table.probes++;
    PawnEntry& e = table.entries[pos.pawnkey & PawnTableMask];
    entry = &e;
    if (e.key == pos.pawnkey) {
        table.hits++;
        return e.score;
    }
    fillPawnEntry(pos, t, e);
    return e.score;
}

void tracePawns(const Position& pos, const EvalTables& t, PawnTrace& out) {
    out = {};
    pawnScore(pos, t, out.advanced[White], out.advanced[Black], PawnTraceSink{out});
}
