// A slow reference evaluation, written from the evaluation rules alone as an oracle for the tests.
//
// Nothing here reads the engine's derived tables, attack tables or generators: the reference
// turns the 44 parameters into its own tables with the formulas written out (mobility curves by
// square roots, king-attack curve by squares, passer values by the triangular increments, the
// square tables from the base vectors), looks at the board one square at a time, walks every ray
// square by square and counts with plain loops. Its only inputs are the piece boards and the side
// to move of a Position, the words of a parameter set, and the bitbase probe for king and pawn against
// king. Its exchange evaluator plays out the capture list and takes the minimax of the gains
// instead of the engine's single pass with cut-offs.
//
// Lanes are kept as two ints, each cut back to 31 bits (sign-extended from bit 30) after every
// sum and product, which is the arithmetic of a ScorePair word.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "eval/kpk.h"
#include "eval/params.h"

namespace refeval {

// ----- Lanes ---------------------------------------------------------------------------------

// The low 31 bits of v, sign-extended from bit 30.
inline int wrap31(int64_t v) {
    int64_t low = v & 0x7FFFFFFF;
    if (low & 0x40000000) low -= 0x80000000LL;
    return int(low);
}

struct Lanes {
    int mg = 0;
    int eg = 0;
    bool operator==(const Lanes&) const = default;
};

inline Lanes lanes(int64_t mg, int64_t eg) { return {wrap31(mg), wrap31(eg)}; }
inline Lanes operator+(Lanes a, Lanes b) { return lanes(int64_t(a.mg) + b.mg, int64_t(a.eg) + b.eg); }
inline Lanes operator-(Lanes a, Lanes b) { return lanes(int64_t(a.mg) - b.mg, int64_t(a.eg) - b.eg); }
inline Lanes& operator+=(Lanes& a, Lanes b) { return a = a + b; }
inline Lanes operator*(Lanes a, int64_t k) { return lanes(a.mg * k, a.eg * k); }

// A ScorePair word read lane by lane, and a pair of lanes packed into a word.
inline Lanes lanesOfWord(uint64_t word) { return {wrap31(int64_t(word >> 32)), wrap31(int64_t(word))}; }
inline uint64_t wordOf(Lanes l) {
    return (uint64_t(uint32_t(l.mg) & 0x7FFFFFFFu) << 32) | uint64_t(uint32_t(l.eg) & 0x7FFFFFFFu);
}

// ----- The board, one square at a time --------------------------------------------------------

struct Board {
    int colour[64];  // -1 for an empty square
    int kind[64];    // 0 for an empty square
    int toMove;
};

inline Board boardOf(const Position& pos) {
    Board b{};
    for (int sq = 0; sq < 64; sq++) {
        b.colour[sq] = -1;
        b.kind[sq] = 0;
        for (int c = 0; c < 2; c++)
            for (int k = 1; k <= 6; k++)
                if ((pos.pieces[c][k] >> sq) & 1) {
                    b.colour[sq] = c;
                    b.kind[sq] = k;
                }
    }
    b.toMove = pos.ctm & 1;
    return b;
}

inline bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
inline int at(int f, int r) { return r * 8 + f; }
inline int forward(int c) { return c == 0 ? 1 : -1; }
inline int relativeRank(int c, int sq) { return c == 0 ? sq / 8 : 7 - sq / 8; }

inline bool has(const Board& b, int sq, int c, int k) { return b.colour[sq] == c && b.kind[sq] == k; }
inline bool hasAt(const Board& b, int f, int r, int c, int k) {
    return onBoard(f, r) && has(b, at(f, r), c, k);
}

inline int countOf(const Board& b, int c, int k) {
    int n = 0;
    for (int sq = 0; sq < 64; sq++) n += has(b, sq, c, k);
    return n;
}

inline int kingOf(const Board& b, int c) {
    for (int sq = 0; sq < 64; sq++)
        if (has(b, sq, c, 6)) return sq;
    return -1;
}

inline int distance(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)); }

// A pawn of colour c takes one step forward and one file aside.
inline bool pawnAttacks(const Board& b, int c, int sq) {
    const int f = sq % 8, r = sq / 8 - forward(c);
    return hasAt(b, f - 1, r, c, 1) || hasAt(b, f + 1, r, c, 1);
}

// Some square of sq's file, sq itself or ahead of it in colour c's direction, that a pawn of
// colour by attacks.
inline bool pawnAttackAtOrAhead(const Board& b, int c, int sq, int by) {
    for (int r = sq / 8; r >= 0 && r < 8; r += forward(c))
        if (pawnAttacks(b, by, at(sq % 8, r))) return true;
    return false;
}

// Some square of sq's file, sq itself or behind it in colour c's direction, that colour c's own
// pawns attack.
inline bool pawnAttackAtOrBehind(const Board& b, int c, int sq) {
    for (int r = sq / 8; r >= 0 && r < 8; r -= forward(c))
        if (pawnAttacks(b, c, at(sq % 8, r))) return true;
    return false;
}

inline bool fileHasPawn(const Board& b, int f, int c) {
    for (int r = 0; r < 8; r++)
        if (hasAt(b, f, r, c, 1)) return true;
    return false;
}

// A piece on from sees target along a straight line of empty squares.
inline bool lineClear(int from, int target, uint64_t occupied) {
    const int df = (target % 8 > from % 8) - (target % 8 < from % 8);
    const int dr = (target / 8 > from / 8) - (target / 8 < from / 8);
    for (int f = from % 8 + df, r = from / 8 + dr; at(f, r) != target; f += df, r += dr)
        if ((occupied >> at(f, r)) & 1) return false;
    return true;
}

// The squares a slider on sq reaches along the listed directions: each ray is walked square by
// square up to and including the first occupied square.
inline uint64_t rays(const Board& b, int sq, const int (*dirs)[2], int count) {
    uint64_t out = 0;
    for (int d = 0; d < count; d++)
        for (int f = sq % 8 + dirs[d][0], r = sq / 8 + dirs[d][1]; onBoard(f, r);
             f += dirs[d][0], r += dirs[d][1]) {
            out |= uint64_t(1) << at(f, r);
            if (b.colour[at(f, r)] >= 0) break;
        }
    return out;
}

constexpr int DiagonalSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int StraightSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

inline uint64_t knightReach(int sq) {
    uint64_t out = 0;
    for (const auto& s : KnightSteps)
        if (onBoard(sq % 8 + s[0], sq / 8 + s[1])) out |= uint64_t(1) << at(sq % 8 + s[0], sq / 8 + s[1]);
    return out;
}

inline int countBits(uint64_t set) {
    int n = 0;
    for (int sq = 0; sq < 64; sq++) n += int((set >> sq) & 1);
    return n;
}

// ----- Parameters and the tables they make -----------------------------------------------------

struct Tables {
    Lanes p[EvalParamCount];
    Lanes knightMob[16], bishopMob[16], rookMob[16], queenMob[32];
    Lanes passer[2][64], passerFree[2][64], passerStuck[2][64], candidate[2][64];
    Lanes psq[2][7][64];
    int tempo[64];

    Lanes operator[](int i) const { return p[i]; }
};

// trunc(w (sqrt(a + 1.5) - sqrt(1.5)) / (sqrt(b + 2) - sqrt(b + 1))) for pivot b.
inline int64_t curvePoint(int a, int b, int w) {
    return int64_t(
        std::trunc(w * (std::sqrt(a + 1.5) - std::sqrt(1.5)) / (std::sqrt(b + 2.0) - std::sqrt(b + 1.0))));
}

inline void fillCurve(Lanes* out, int size, Lanes w, int pivot) {
    for (int n = 0; n < size; n++)
        out[n] = lanes(curvePoint(n, pivot, w.mg) - curvePoint(pivot, pivot, w.mg),
                       curvePoint(n, pivot, w.eg) - curvePoint(pivot, pivot, w.eg));
}

inline Lanes truncTimes(Lanes l, double f) {
    return lanes(int64_t(std::trunc(l.mg * f)), int64_t(std::trunc(l.eg * f)));
}

// Square values of white pieces, files a to d of each rank from rank 1 up, as mg/eg; the e to h
// files repeat them in mirror order.
// clang-format off
constexpr int PieceSquareBase[5][8][4][2] = {
    {   // knight
        {{-15, -15}, {-12, -12}, {-10, -10}, {-9, -9}},
        {{-10, -10}, {-7, -7}, {-5, -5}, {-4, -4}},
        {{-7, -7}, {-3, -3}, {-1, -1}, {0, 0}},
        {{-5, -5}, {-1, -1}, {2, 2}, {3, 3}},
        {{-4, -4}, {0, 0}, {3, 3}, {5, 5}},
        {{-4, -4}, {0, 0}, {3, 3}, {5, 5}},
        {{-5, -5}, {-1, -1}, {2, 2}, {3, 3}},
        {{-55, -40}, {-3, -3}, {-1, -1}, {0, 0}},
    },
    {   // bishop
        {{-3, -1}, {-6, -2}, {-8, -3}, {-9, -3}},
        {{-5, -2}, {2, 1}, {2, 1}, {-1, 0}},
        {{-6, -2}, {3, 1}, {5, 2}, {4, 1}},
        {{-6, -2}, {1, 0}, {5, 2}, {10, 3}},
        {{-7, -2}, {0, 0}, {4, 1}, {9, 3}},
        {{-7, -2}, {4, 1}, {6, 2}, {5, 2}},
        {{-6, -2}, {3, 1}, {5, 2}, {2, 1}},
        {{-4, -1}, {-5, -2}, {-5, -2}, {-4, -1}},
    },
    {   // rook
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
        {{-4, 1}, {-1, 1}, {2, 1}, {5, 1}},
        {{-3, 2}, {0, 2}, {3, 2}, {6, 2}},
        {{-3, 2}, {0, 2}, {3, 2}, {6, 2}},
        {{-3, 0}, {0, 0}, {3, 0}, {6, 0}},
    },
    {   // queen
        {{-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}},
        {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},
        {{-6, -6}, {0, 0}, {5, 5}, {5, 5}},
        {{-6, -6}, {0, 0}, {5, 5}, {9, 9}},
        {{-6, -6}, {0, 0}, {5, 5}, {9, 9}},
        {{-6, -6}, {0, 0}, {5, 5}, {5, 5}},
        {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},
        {{-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}},
    },
    {   // king
        {{-8, -100}, {-2, -80}, {-32, -68}, {-53, -64}},
        {{-13, -72}, {-7, -52}, {-36, -40}, {-56, -36}},
        {{-29, -52}, {-23, -32}, {-51, -20}, {-70, -16}},
        {{-36, -40}, {-30, -20}, {-57, -8}, {-75, -4}},
        {{-43, -36}, {-37, -16}, {-63, -4}, {-80, 0}},
        {{-50, -40}, {-44, -20}, {-69, -8}, {-86, -4}},
        {{-57, -52}, {-51, -32}, {-75, -20}, {-91, -16}},
        {{-64, -72}, {-58, -52}, {-81, -40}, {-97, -36}},
    },
};
// clang-format on

inline Tables makeTables(const ScorePair* params) {
    Tables t{};
    for (int i = 0; i < EvalParamCount; i++) t.p[i] = lanesOfWord(params[i]);

    fillCurve(t.knightMob, 16, t[P_nmob], 6);
    fillCurve(t.bishopMob, 16, t[P_bmob], 7);
    fillCurve(t.rookMob, 16, t[P_rmob], 8);
    fillCurve(t.queenMob, 32, t[P_qmob], 14);

    for (int p = 0; p < 64; p++) {
        const int g = std::min(p, 24);
        const int x = g * t[P_hmb].mg + (24 - g) * t[P_hmb].eg;
        t.tempo[p] = int(std::trunc(x * (1.0 / 24) + 0.5));
    }

    const Lanes pp = t[P_passed], inc = t[P_ppinc];
    const Lanes rankValue[8] = {{}, pp, pp, pp + inc, pp + inc * 3, pp + inc * 6, pp + inc * 10, {}};
    for (int sq = 0; sq < 64; sq++)
        for (int c = 0; c < 2; c++) {
            const Lanes v = rankValue[relativeRank(c, sq)];
            t.passer[c][sq] = v;
            t.passerFree[c][sq] = truncTimes(v, 0.4);
            t.passerStuck[c][sq] = truncTimes(v, -0.1);
            t.candidate[c][sq] = lanes(int64_t(v.mg) * 3 / 4, int64_t(v.eg) * 3 / 4);
        }

    const int fileMg[8] = {-12, -2, 4, 10, 10, 4, -2, -12};
    const int fileEg[8] = {3, 1, -1, -3, -3, -1, 1, 3};
    const int rankTerm[8] = {0, -1, 0, 2, 4, 6, 6, 0};
    const int multiplier[5] = {P_ntabm, P_btabm, P_rtabm, P_qtabm, P_ktabm};
    const int material[6] = {P_pval, P_nval, P_bval, P_rval, P_qval};
    for (int sq = 0; sq < 64; sq++) {
        const int f = sq % 8, r = sq / 8;
        const Lanes m = t[P_ptabm];
        const int64_t centre = (f == 3 || f == 4) ? int64_t(m.mg) * rankTerm[r] : 0;
        t.psq[0][1][sq] = lanes(int64_t(m.mg) * (fileMg[f] + rankTerm[r]) + centre,
                                int64_t(m.eg) * (fileEg[f] + rankTerm[r]));
        for (int k = 2; k <= 6; k++) {
            const int* base = PieceSquareBase[k - 2][r][f < 4 ? f : 7 - f];
            const Lanes km = t[multiplier[k - 2]];
            t.psq[0][k][sq] = lanes(int64_t(km.mg) * base[0], int64_t(km.eg) * base[1]);
        }
    }
    for (int k = 1; k <= 6; k++)
        for (int sq = 0; sq < 64; sq++) t.psq[1][k][sq] = Lanes{} - t.psq[0][k][sq ^ 56];
    for (int k = 1; k <= 5; k++)
        for (int sq = 0; sq < 64; sq++) {
            t.psq[0][k][sq] += t[material[k - 1]];
            t.psq[1][k][sq] = t.psq[1][k][sq] - t[material[k - 1]];
        }
    return t;
}

// ----- Pawn structure ---------------------------------------------------------------------------

struct PawnResult {
    Lanes score;  // white minus black
    uint8_t passers[2][8];
};

// The terms that depend on colour c's pawns alone, into sum; the king-distance terms of c's
// passers go into both sums.
inline void pawnStructure(const Tables& t, const Board& b, int c, Lanes sum[2], PawnResult& out) {
    const int o = c ^ 1, fwd = forward(c);
    const int ownKing = kingOf(b, c), enemyKing = kingOf(b, o);

    int fileMask = 0, pawns = 0;
    for (int sq = 0; sq < 64; sq++)
        if (has(b, sq, c, 1)) {
            fileMask |= 1 << (sq % 8);
            pawns++;
        }
    int runs = 0, files = 0;
    for (int f = 0; f < 8; f++) {
        files += (fileMask >> f) & 1;
        if (((fileMask >> f) & 1) && (f == 0 || !((fileMask >> (f - 1)) & 1))) runs++;
    }
    sum[c] += t[P_islands] * std::max(0, runs - 1);
    sum[c] += t[P_pdoubled] * (pawns - files);

    int attacked = 0;
    for (int sq = 0; sq < 64; sq++) attacked += pawnAttacks(b, c, sq);
    sum[c] += t[P_predundant] * attacked;

    int isolatedHalf = 0, isolatedOpen = 0, supported = 0, backward = 0, blockedOpen = 0;
    int listed = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (!has(b, sq, c, 1)) continue;
        const int f = sq % 8, r = sq / 8;
        const bool neighbourFiles = (f > 0 && fileHasPawn(b, f - 1, c)) || (f < 7 && fileHasPawn(b, f + 1, c));
        if (!neighbourFiles) (fileHasPawn(b, f, o) ? isolatedHalf : isolatedOpen)++;

        const bool duo = hasAt(b, f - 1, r, c, 1) || hasAt(b, f + 1, r, c, 1) || pawnAttacks(b, c, sq);
        supported += duo;

        const int stop = at(f, r + fwd);
        if (neighbourFiles && !duo && !pawnAttackAtOrBehind(b, c, sq)) {
            const bool stopGuarded = pawnAttacks(b, o, stop);
            if (stopGuarded || b.kind[stop] == 1) backward++;
            bool pawnAhead = false;
            for (int rr = r + fwd; rr >= 0 && rr < 8; rr += fwd) pawnAhead |= b.kind[at(f, rr)] == 1;
            if (stopGuarded && !pawnAhead) blockedOpen++;
        }

        bool frontFree = true;
        for (int rr = r + fwd; rr >= 0 && rr < 8; rr += fwd) frontFree &= b.kind[at(f, rr)] != 1;
        if (!frontFree) continue;
        const bool passed = !pawnAttackAtOrAhead(b, c, sq, o);
        if (passed) {
            const int rel = relativeRank(c, sq);
            if (rel >= 4 && rel <= 6) out.passers[c][listed++] = uint8_t(sq);
            const int kingWeights[8] = {13, 9, 6, 4, 3, 2, 1, 0};
            sum[c] += t[P_kppdist] * kingWeights[distance(ownKing, stop)];
            sum[o] += t[P_kppdist] * kingWeights[distance(enemyKing, stop)];
            sum[c] += t.passer[c][sq];
        } else if (duo) {
            int spanEnemies = 0;
            for (int rr = r + fwd; rr >= 0 && rr < 8; rr += fwd)
                spanEnemies += hasAt(b, f - 1, rr, o, 1) + hasAt(b, f + 1, rr, o, 1);
            if (spanEnemies <= 1) sum[c] += t.candidate[c][sq];
        }
    }
    sum[c] += t[P_isoh] * isolatedHalf;
    sum[c] += t[P_isoo] * isolatedOpen;
    sum[c] += t[P_duofended] * supported;
    sum[c] += t[P_pbkwd] * backward;
    sum[c] += t[P_blockedopen] * blockedOpen;
}

// The three files centred on the king's file, moved inwards at the edges.
inline bool nearKingFile(int king, int f) {
    const int centre = std::min(std::max(king % 8, 1), 6);
    return std::abs(f - centre) <= 1;
}

inline void kingShelter(const Tables& t, const Board& b, int c, Lanes sum[2]) {
    const int o = c ^ 1, king = kingOf(b, c), enemyKing = kingOf(b, o);
    const int shelter[8] = {0, 27, 22, 10, 5, 0, 0, 0};
    const int storm[8] = {6, 0, 0, 6, 13, 45, 0, 0};
    for (int sq = 0; sq < 64; sq++) {
        if (!has(b, sq, c, 1)) continue;
        const int rel = relativeRank(c, sq);
        if (nearKingFile(king, sq % 8)) sum[c] += t[P_ksdefm] * (shelter[rel] * (sq % 8 == king % 8 ? 2 : 1));
        if (nearKingFile(enemyKing, sq % 8)) sum[c] += t[P_ksattm] * storm[rel];
    }
    if (relativeRank(c, king) == 0) {
        bool walledIn = true;
        for (int df = -1; df <= 1; df++)
            if (onBoard(king % 8 + df, king / 8 + forward(c)))
                walledIn &= hasAt(b, king % 8 + df, king / 8 + forward(c), c, 1);
        if (walledIn) sum[c] += t[P_luftp];
    }
}

inline PawnResult pawnTerms(const Tables& t, const Board& b) {
    PawnResult out{};
    Lanes sum[2];
    pawnStructure(t, b, 0, sum, out);
    pawnStructure(t, b, 1, sum, out);
    kingShelter(t, b, 0, sum);
    kingShelter(t, b, 1, sum);
    out.score = sum[0] - sum[1];
    return out;
}

// ----- Exchange evaluation ------------------------------------------------------------------

// The capture sequence on target starting with the side to move's piece on from (none when it
// has no piece there), each side taking with its least valuable piece and free to stop: the
// gains are listed forwards and folded back by minimax.
inline int exchange(const Board& b, int from, int target) {
    const int firstValue[8] = {0, 1, 3, 3, 5, 9, 999, 0};
    const int laterValue[8] = {0, 1, 3, 3, 5, 10, 999, 0};
    const int s = b.toMove, o = s ^ 1;

    uint64_t attackers[2] = {0, 0}, occupied = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (b.colour[sq] < 0) continue;
        occupied |= uint64_t(1) << sq;
        if (sq == target) continue;
        const int df = std::abs(sq % 8 - target % 8), dr = std::abs(sq / 8 - target / 8);
        const int k = b.kind[sq], c = b.colour[sq];
        bool reaches = false;
        if (k == 1) reaches = df == 1 && sq / 8 + forward(c) == target / 8;
        if (k == 2) reaches = (df == 1 && dr == 2) || (df == 2 && dr == 1);
        if (k == 3) reaches = df == dr;
        if (k == 4) reaches = df == 0 || dr == 0;
        if (k == 5) reaches = df == dr || df == 0 || dr == 0;
        if (k == 6) reaches = std::max(df, dr) == 1;
        if (reaches) attackers[c] |= uint64_t(1) << sq;
    }
    attackers[s] &= ~(uint64_t(1) << from);
    attackers[o] &= ~(uint64_t(1) << target);
    occupied &= ~(uint64_t(1) << from) & ~(uint64_t(1) << target);

    int gain[64];
    int depth = 0;
    gain[0] = from == target ? 0 : (b.colour[target] == o ? firstValue[b.kind[target]] : 0);
    int onTarget = b.colour[from] == s ? firstValue[b.kind[from]] : 0;
    for (int side = o;; side ^= 1) {
        int chosen = -1;
        for (int k = 1; k <= 6 && chosen < 0; k++) {
            int lowest = -1;
            for (int sq = 0; sq < 64 && lowest < 0; sq++)
                if (((attackers[side] >> sq) & 1) && b.kind[sq] == k) lowest = sq;
            if (lowest < 0) continue;
            if (k >= 3 && k <= 5 && !lineClear(lowest, target, occupied)) continue;
            chosen = lowest;
        }
        if (chosen < 0) break;
        depth++;
        gain[depth] = onTarget - gain[depth - 1];
        onTarget = laterValue[b.kind[chosen]];
        attackers[side] &= ~(uint64_t(1) << chosen);
        occupied &= ~(uint64_t(1) << chosen);
    }
    for (int k = depth; k > 0; k--) gain[k - 1] = -std::max(-gain[k - 1], gain[k]);
    return gain[0];
}

// ----- Piece terms ----------------------------------------------------------------------------

struct PieceResult {
    Lanes score;
    int signature = 0;
};

inline PieceResult pieceTerms(const Tables& t, const Board& b, int c, const PawnResult& pawns) {
    const int o = c ^ 1;
    PieceResult out;
    Lanes& sum = out.score;

    for (int i = 0; i < 8 && pawns.passers[c][i]; i++) {
        const int sq = pawns.passers[c][i], stop = sq + 8 * forward(c);
        const bool stuck = b.colour[stop] >= 0 || exchange(b, sq, stop) < 0;
        sum += stuck ? t.passerStuck[c][sq] : t.passerFree[c][sq];
    }

    uint64_t mobile = 0, zone = 0;
    const int enemyKing = kingOf(b, o);
    for (int sq = 0; sq < 64; sq++) {
        const bool ownPawn = has(b, sq, c, 1);
        const bool enemyPiece = b.colour[sq] == o && b.kind[sq] != 1;
        if (!ownPawn && (!pawnAttacks(b, o, sq) || enemyPiece)) mobile |= uint64_t(1) << sq;
        if (distance(sq, enemyKing) == 1) zone |= uint64_t(1) << sq;
    }

    const int ownPawns = countOf(b, c, 1);
    int weight = 0, rooks = 0, queens = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (b.colour[sq] != c) continue;
        const int f = sq % 8;
        switch (b.kind[sq]) {
        case 2: {
            const uint64_t reach = knightReach(sq);
            sum += t.knightMob[countBits(reach & mobile)];
            if (reach & zone) weight += 9;
            out.signature += 24;
            sum += t[P_nwp] * (ownPawns - 5);
            break;
        }
        case 3: {
            const uint64_t reach = rays(b, sq, DiagonalSteps, 4);
            sum += t.bishopMob[countBits(reach & mobile)];
            if (reach & zone) weight += 4;
            out.signature += 28;
            int sameColour = 0, otherColour = 0;
            for (int p = 0; p < 64; p++)
                if (has(b, p, c, 1)) ((p % 8 + p / 8) % 2 == (f + sq / 8) % 2 ? sameColour : otherColour)++;
            sum += t[P_bwp] * (otherColour - sameColour);
            break;
        }
        case 4: {
            rooks++;
            const uint64_t reach = rays(b, sq, StraightSteps, 4);
            if (relativeRank(o, enemyKing) == 0 && relativeRank(c, sq) == 6) sum += t[P_rook7th];
            sum += t[P_rwp] * (ownPawns - 5);
            if (!fileHasPawn(b, f, c)) sum += fileHasPawn(b, f, o) ? t[P_rhalf] : t[P_ropen];
            sum += t.rookMob[countBits(reach & mobile)];
            if (reach & zone) weight += 6;
            out.signature += 40;
            break;
        }
        case 5: {
            queens++;
            const uint64_t diagonal = rays(b, sq, DiagonalSteps, 4), straight = rays(b, sq, StraightSteps, 4);
            sum += t.queenMob[countBits(diagonal & mobile) + countBits(straight & mobile)];
            if ((diagonal | straight) & zone) weight += 5;
            out.signature += 72;
            break;
        }
        default: break;
        }
    }
    if (rooks >= 2) sum += t[P_rpair];
    if (queens >= 1 && rooks >= 1) sum += t[P_qpair];
    const int steps = std::min(std::max(weight - 2, 0), 39);
    sum += t[P_ksarea] * (steps * steps);
    return out;
}

// The board-wide terms of colour c: pawn threats, outposts, blocked enemy pawns, minor pieces
// behind own pawns and the bishop pair.
inline Lanes boardTerms(const Tables& t, const Board& b, int c) {
    const int o = c ^ 1;
    int threats = 0, outposts = 0, blocked = 0, behind = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (b.colour[sq] == o && pawnAttacks(b, c, sq)) threats++;
        const int k = b.kind[sq];
        if (b.colour[sq] == c && k >= 2 && k <= 4 && !pawnAttackAtOrAhead(b, c, sq, o)) outposts++;
        if (has(b, sq, o, 1) && b.colour[sq + 8 * forward(o)] >= 0) blocked++;
        if (b.colour[sq] == c && (k == 2 || k == 3)) {
            const int r = sq / 8 + forward(c);
            if (hasAt(b, sq % 8, r, c, 1)) behind++;
        }
    }
    Lanes sum =
        t[P_pthreat] * threats + t[P_outpost] * outposts + t[P_pmob] * blocked + t[P_minorbehind] * behind;
    if (countOf(b, c, 3) >= 2) sum += t[P_bpair];
    return sum;
}

// ----- The whole evaluation ---------------------------------------------------------------------

inline Lanes psqSum(const Tables& t, const Board& b) {
    Lanes sum;
    for (int sq = 0; sq < 64; sq++)
        if (b.colour[sq] >= 0) sum += t.psq[b.colour[sq]][b.kind[sq]][sq];
    return sum;
}

inline int phaseOf(const Board& b) {
    int phase = 0;
    for (int c = 0; c < 2; c++) phase += countOf(b, c, 3) + 2 * countOf(b, c, 4) + 6 * countOf(b, c, 5);
    return phase;
}

// King and one pawn against king, white's view, from the bitbase probe.
inline int kingPawnKing(const Board& b) {
    const int wk = kingOf(b, 0), bk = kingOf(b, 1);
    for (int sq = 0; sq < 64; sq++) {
        if (has(b, sq, 0, 1)) {
            const bool win = probeKPK(wk ^ 56, sq ^ 56, bk ^ 56, b.toMove == 0 ? 0 : 1);
            return win ? 340 + 16 * (sq / 8) : 3;
        }
        if (has(b, sq, 1, 1)) {
            const bool win = probeKPK(bk, sq, wk, b.toMove == 1 ? 0 : 1);
            return win ? -(340 + 16 * (7 - sq / 8)) : -3;
        }
    }
    return 0;
}

inline int evaluate(const Tables& t, const Position& pos) {
    const Board b = boardOf(pos);
    const PawnResult pawns = pawnTerms(t, b);
    const int pawnCount[2] = {countOf(b, 0, 1), countOf(b, 1, 1)};
    const int phase = phaseOf(b);

    if (phase == 0 && countOf(b, 0, 2) + countOf(b, 1, 2) == 0 && pawnCount[0] + pawnCount[1] == 1) {
        const int v = kingPawnKing(b);
        return b.toMove == 0 ? v : -v;
    }

    const PieceResult white = pieceTerms(t, b, 0, pawns), black = pieceTerms(t, b, 1, pawns);
    const Lanes total =
        (white.score + boardTerms(t, b, 0)) - (black.score + boardTerms(t, b, 1)) + psqSum(t, b) + pawns.score;

    double scale = 1;
    if ((white.signature & 7) == 4 && (black.signature & 7) == 4) {
        int light = 0, dark = 0;
        for (int sq = 0; sq < 64; sq++)
            if (b.kind[sq] == 3) ((sq % 8 + sq / 8) % 2 == 0 ? dark : light)++;
        if (light > 0 && dark > 0) {
            if (white.signature == 28 && black.signature == 28) scale = 0.5;
            else if (phase <= 13) scale = 0.9;
        }
    }

    const int g = std::min(phase, 24);
    const int32_t blend = int32_t(uint32_t(total.mg) * uint32_t(g) + uint32_t(total.eg) * uint32_t(24 - g));
    int v = int(std::trunc(scale * blend));

    const int mw = white.signature >> 3, mb = black.signature >> 3;
    const int allPawns = pawnCount[0] + pawnCount[1];
    if (mw + mb == 0 && allPawns > 0) {
        v = int(std::trunc(v * 1.3));
    } else if (allPawns == 0) {
        v = int(std::trunc(v * (std::abs(mw - mb) <= 3 && mw + mb <= 12 ? 0.1 : 0.4)));
    } else {
        const double factor[5] = {0.4, 0.55, 0.7, 0.8, 0.9};
        const int favoured = pawnCount[v >= 0 ? 0 : 1];
        if (favoured <= 4) v = int(std::trunc(v * factor[favoured]));
    }

    const int magnitude = int(std::trunc(std::fabs(double(v)) * (1.0 / 24) + 0.5));
    const int r = v < 0 ? -magnitude : magnitude;
    const int tenths = b.toMove == 0 ? r + t.tempo[g] : t.tempo[g] - r;
    return tenths >= 0 ? (tenths + 5) / 10 : -((5 - tenths) / 10);
}

}  // namespace refeval
