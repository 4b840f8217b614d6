// Helpers shared by the evaluation tests: parameter sets that leave only chosen terms alive, a
// list of positions chosen for single rules, and a corpus of positions from the perft trees,
// random games and random endings.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "board/attacks.h"
#include "board/check.h"
#include "board/phase.h"
#include "board/score_pair.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/params.h"
#include "support/positions.h"
#include "support/tables.h"

// The caches of one evaluator, as a search worker has them, for the tests that look into them
// (4 MB, made once).
inline EvalCaches& testCaches() {
    static EvalCaches* const caches = new EvalCaches();
    return *caches;
}

// Tables in which every parameter is 0 except the listed ones, which keep their built-in defaults.
struct OnlyParams : EvalTables {
    OnlyParams(std::initializer_list<EvalParamIndex> keep) : EvalTables{} {
        ScorePair defaults[EvalParamCount];
        defaultEvalParams(defaults);
        for (EvalParamIndex i : keep) params[i] = defaults[i];
        buildEvalTables(*this);
    }
};

// The score the search's evaluation gives pos under the tables t, through the worker's caches.
inline int cachedEvaluate(const Position& pos, const EvalTables& t, EvalCaches& caches) {
    refreshEvalCaches(caches, t);
    return evaluate(pos, psqSum(pos, t), t, caches);
}

// Positions chosen for single rules: bitbase endings, bare kings, passers that can or cannot
// advance (for the side to move and the other), the seventh rank, opposite bishops, a wall of
// queens around the enemy king, pawnless and pawn-only endings.
inline const char* const EvalFixtureFens[] = {
    StartFen,
    "8/8/8/8/4k3/8/8/4K3 w - -",
    "4k3/8/4K3/4P3/8/8/8/8 w - -",
    "4k3/8/4K3/4P3/8/8/8/8 b - -",
    "8/4k3/8/8/4P3/4K3/8/8 w - -",
    "8/8/8/4p3/4k3/8/4K3/8 w - -",
    "7k/P7/8/8/8/8/8/7K w - -",
    "4k3/r7/4P3/8/8/8/8/4K3 w - -",
    "4k3/r7/4P3/8/8/8/8/4K3 b - -",
    "4k3/8/8/8/8/4p3/R7/4K3 w - -",
    "4k3/2P5/8/4P3/1p3P1p/8/p7/4K3 w - -",
    "4k3/R7/8/8/8/8/8/4K3 w - -",
    "8/R4pk1/8/8/8/8/8/4K3 w - -",
    "4k3/8/8/8/8/8/r7/3K4 b - -",
    "4k3/p4b2/8/8/8/8/P2B4/4K3 w - -",
    "4k3/pp3b2/8/8/8/8/PPPB4/4K3 b - -",
    "2b1k3/pp6/8/8/8/8/PP6/4KB2 w - -",
    "2b1k3/pp6/8/8/8/8/PP6/2Q1KB2 b - -",
    "QQQQQ3/8/8/3k4/8/8/NNB5/QQQQRRBK b - -",
    "4k3/8/8/8/8/8/8/R3K1B1 w - -",
    "4k3/8/8/8/8/8/8/2R1K1R1 b - -",
    "7k/6pp/8/8/8/8/5PPP/6K1 w - -",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P1B2/2P1PN2/PP3PPP/RN1QKB1R w KQkq -",
    "8/5pk1/6p1/3N3p/7P/6P1/5PK1/8 w - -",
    "8/8/3k4/3p4/3P4/3K4/8/8 w - -",
    "8/2p5/1pP5/1P6/8/5k2/8/5K2 b - -",
};

// A standalone copy of a position reached in a tree walk or a game (no parent link).
inline Position detached(const Position& pos) {
    Position p = pos;
    p.prev = nullptr;
    return p;
}

// Appends every position of games random legal games of up to plies plies from root (each with
// its check flag, detached from its parent), the moves drawn from rng.
inline void appendRandomGames(std::vector<Position>& out, std::mt19937& rng, const Position& root, int games,
                              int plies) {
    for (int game = 0; game < games; game++) {
        Position line[2];
        line[0] = root;
        for (int ply = 0; ply < plies; ply++) {
            const Position& from = line[ply & 1];
            Position& to = line[(ply + 1) & 1];
            Move legal[MaxMoves];
            const int n = genLegalMoves(from, legal);
            if (n == 0) break;
            makeMove(from, to, legal[rng() % n]);
            to.incheck = kingAttacked(to, to.ctm & 1);
            out.push_back(detached(to));
        }
    }
}

// Positions of the classic perft trees to depth 2, and of random games from each of their
// roots (up to 300 plies each, four games per root), all with the phase computed.
inline std::vector<Position> mirrorCorpus() {
    std::vector<Position> out;
    std::mt19937 rng(20240611u);
    for (const PerftCase& c : classicPerftCases()) {
        const Position root = fenPosition(c.fen);
        walkTree(root, 2, [&](const Position& p, int) { out.push_back(detached(p)); });
        appendRandomGames(out, rng, root, 4, 300);
    }
    return out;
}

// Random legal placements of the two kings and up to six other men (pawns off the first and last
// ranks, the side not to move not in check): endings that random games seldom reach.
inline std::vector<Position> randomEndings(int count) {
    std::vector<Position> out;
    std::mt19937 rng(777u);
    while (int(out.size()) < count) {
        Position p = {};
        Bitboard used = 0;
        auto place = [&](int c, int k) {
            int sq;
            do sq = int(rng() % 64);
            while ((used & bit(sq)) || (k == Pawn && (sq < 8 || sq >= 56)));
            used |= bit(sq);
            p.pieces[c][k] |= bit(sq);
            p.pieces[c][0] |= bit(sq);
        };
        place(White, King);
        place(Black, King);
        const int men = int(rng() % 7);
        for (int i = 0; i < men; i++) place(int(rng() % 2), Pawn + int(rng() % 5));
        p.ctm = int(rng() % 2);
        p.rights = CastleSquares;
        if (KingAttacks[kingSquare(p, White)] & p.pieces[Black][King]) continue;
        if (kingAttacked(p, (p.ctm & 1) ^ 1)) continue;
        p.incheck = kingAttacked(p, p.ctm & 1);
        p.key = computeKey(p);
        p.pawnkey = computePawnKey(p);
        p.phase = phaseOf(p);
        out.push_back(p);
    }
    return out;
}
