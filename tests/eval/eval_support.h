// Helpers shared by the evaluation tests: parameter sets that leave only chosen terms alive and
// a corpus of positions from the perft trees, random games and random endings.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "board/attacks.h"
#include "board/check.h"
#include "board/psq.h"
#include "board/score_pair.h"
#include "board/zobrist.h"
#include "eval/params.h"
#include "support/positions.h"

// For the lifetime of the object every parameter is 0 except the listed ones, which keep their
// built-in defaults; the tables are rebuilt both ways. Positions must be read (or their psq
// recomputed) while the object lives, since psq depends on the parameters.
class OnlyParams {
public:
    OnlyParams(std::initializer_list<EvalParamIndex> keep) {
        resetEvalParams();
        ScorePair kept[EvalParamCount];
        for (int i = 0; i < EvalParamCount; i++) kept[i] = EvalParams[i];
        for (ScorePair& p : EvalParams) p = 0;
        for (EvalParamIndex i : keep) EvalParams[i] = kept[i];
        initEvalTables();
    }
    ~OnlyParams() {
        resetEvalParams();
        initEvalTables();
    }
    OnlyParams(const OnlyParams&) = delete;
    OnlyParams& operator=(const OnlyParams&) = delete;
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
// roots (up to 300 plies each, four games per root), all with psq and phase computed.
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
        computePsqPhase(p);
        out.push_back(p);
    }
    return out;
}
