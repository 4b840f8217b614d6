// The engine's evaluation against the slow reference of reference_eval.h: the pawn structure
// (score and passer lists), each side's piece terms (score and material signature) and the final
// score, over random games, fixture positions, random endings and random parameter sets. The
// pawn-table and cache entries of every position are emptied before it is evaluated, so that no
// stored answer can stand in for a computation; a second, warm call must then agree as well.
#include "eval/reference_eval.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval_cache.h"
#include "eval/eval_support.h"
#include "eval/evaluate.h"
#include "eval/pawn_table.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "movegen/see.h"

namespace {

// Roots of the random games: the classic perft positions and a few with unusual material.
const char* const GameRoots[] = {
    "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -",
    "r3k2r/pp3ppp/2n2n2/8/8/2N2N2/PP3PPP/R3K2R w KQkq -",
    "2b1kb2/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - -",
    "1n2k1n1/pp1pp1pp/8/8/8/8/PP1PP1PP/1N2K1N1 b - -",
    "7k/PPP5/8/8/8/8/5ppp/K7 w - -",
    "3qk3/3pp3/8/8/8/8/3PP3/3QK3 w - -",
    "r1r3k1/1p3ppp/8/8/8/8/1P3PPP/R1R3K1 b - -",
};

// Every position reached by random legal play from each root, detached from its parent.
std::vector<Position> randomGames(unsigned seed, int gamesPerRoot, int plies) {
    std::vector<Position> out;
    std::mt19937 random(seed);
    std::vector<const char*> roots(std::begin(GameRoots), std::end(GameRoots));
    for (const PerftCase& c : classicPerftCases()) roots.push_back(c.fen);
    for (const char* fen : roots) appendRandomGames(out, random, fenPosition(fen), gamesPerRoot, plies);
    return out;
}

// Random legal placements: the two kings, then each listed man (colour, kind) on a random square
// that suits it (pawns off the first and last ranks, or on the ranks given), the side not to move
// not in check. The keys, psq and phase are computed.
struct Man {
    int colour, kind, lowRank, highRank;
};

bool placeRandomly(std::mt19937& rng, const std::vector<Man>& men, Position& p) {
    p = {};
    auto place = [&](int c, int k, int low, int high) {
        int sq;
        do sq = makeSquare(int(rng() % 8), low + int(rng() % unsigned(high - low + 1)));
        while (occupancy(p) & bit(sq));
        p.pieces[c][k] |= bit(sq);
        p.pieces[c][0] |= bit(sq);
    };
    place(White, King, 0, 7);
    place(Black, King, 0, 7);
    for (const Man& m : men) place(m.colour, m.kind, m.lowRank, m.highRank);
    p.ctm = int(rng() % 2);
    p.rights = CastleSquares;
    if (KingAttacks[kingSquare(p, White)] & p.pieces[Black][King]) return false;
    if (kingAttacked(p, (p.ctm & 1) ^ 1)) return false;
    p.incheck = kingAttacked(p, p.ctm & 1);
    p.key = computeKey(p);
    p.pawnkey = computePawnKey(p);
    p.phase = phaseOf(p);
    return true;
}

// King and pawn against king, and crowds of pieces around an advanced passer of each side, where
// the exchange on the passer's stop square decides whether it can step forward.
std::vector<Position> randomPlacements(int count) {
    std::vector<Position> out;
    std::mt19937 rng(31337u);
    while (int(out.size()) < count) {
        std::vector<Man> men;
        if (out.size() % 3 == 0) {
            men.push_back({int(rng() % 2), Pawn, 1, 6});
        } else {
            men.push_back({White, Pawn, 4, 6});
            men.push_back({Black, Pawn, 1, 3});
            const int pieces = 4 + int(rng() % 8);
            for (int i = 0; i < pieces; i++) men.push_back({int(rng() % 2), Knight + int(rng() % 4), 0, 7});
        }
        Position p;
        if (placeRandomly(rng, men, p)) out.push_back(p);
    }
    return out;
}

std::vector<Position> fixturePositions() {
    std::vector<Position> out;
    for (const char* fen : EvalFixtureFens) out.push_back(fenPosition(fen));
    return out;
}

std::string fenOf(const Position& pos) {
    char fen[FenBufferSize];
    writeFen(pos, fen);
    return fen;
}

std::string text(refeval::Lanes l) { return std::to_string(l.mg) + "/" + std::to_string(l.eg); }

std::string passerText(const uint8_t* list) {
    std::ostringstream out;
    for (int i = 0; i < 8; i++) out << int(list[i]) << (i < 7 ? " " : "");
    return out.str();
}

// Compares engine and reference position by position; reports the first few differences in
// full and counts the rest.
class Comparison {
public:
    // With wholeScore false only the pair-valued parts are compared (psq, pawns, pieces), for
    // parameters so large that the final arithmetic would leave the int range.
    // The engine's tables e and the reference's t, of the same parameters.
    Comparison(const EvalTables& engine, const refeval::Tables& tables, bool wholeScore = true)
        : e(engine), t(tables), whole(wholeScore) {}

    void check(const Position& pos) {
        compared++;
        const refeval::Board b = refeval::boardOf(pos);
        const refeval::PawnResult pawns = refeval::pawnTerms(t, b);

        expect(pos, "psq", text(refeval::lanesOfWord(psqSum(pos, e))), text(refeval::psqSum(t, b)));

        testCaches().pawns.entries[pos.pawnkey & PawnTableMask].key = 0;
        PawnEntry* entry = nullptr;
        const ScorePair pawnScore = evalPawns(pos, e, testCaches().pawns, entry);
        expect(pos, "pawn score", text(refeval::lanesOfWord(pawnScore)), text(pawns.score));
        expect(pos, "pawn entry", std::to_string(entry->key) + " " + text(refeval::lanesOfWord(entry->score)),
               std::to_string(pos.pawnkey) + " " + text(pawns.score));
        expect(pos, "white passers", passerText(entry->whitePassers), passerText(pawns.passers[White]));
        expect(pos, "black passers", passerText(entry->blackPassers), passerText(pawns.passers[Black]));

        for (int c = White; c <= Black; c++) {
            int signature = -1;
            const ScorePair score = evalPieces(pos, e, c, *entry, signature);
            const refeval::PieceResult ref = refeval::pieceTerms(t, b, c, pawns);
            expect(pos, c == White ? "white pieces" : "black pieces",
                   text(refeval::lanesOfWord(score)) + " sig " + std::to_string(signature),
                   text(ref.score) + " sig " + std::to_string(ref.signature));
        }

        if (!whole) return;
        const int expected = refeval::evaluate(t, pos);
        testCaches().pawns.entries[pos.pawnkey & PawnTableMask].key = 0;
        testCaches().scores.entries[pos.key & EvalCacheMask].key = 0;
        expect(pos, "evaluate", std::to_string(cachedEvaluate(pos, e, testCaches())), std::to_string(expected));
        expect(pos, "evaluate again", std::to_string(cachedEvaluate(pos, e, testCaches())),
               std::to_string(expected));
        expect(pos, "evaluate uncached", std::to_string(evaluate(pos, e)), std::to_string(expected));
    }

    int compared = 0;
    int failures = 0;

private:
    void expect(const Position& pos, const char* what, const std::string& engine,
                const std::string& reference) {
        if (engine == reference) return;
        if (++failures <= 8)
            ADD_FAILURE() << what << " of " << fenOf(pos) << ": engine " << engine << ", reference "
                          << reference;
    }

    const EvalTables& e;
    const refeval::Tables& t;
    const bool whole;
};

// The reference computed with the built-in parameters agrees with the engine everywhere.
TEST(ReferenceEval, DefaultParametersAgreeOverGamesFixturesAndEndings) {
    const refeval::Tables t = refeval::makeTables(builtInTables().params);
    std::vector<Position> corpus = randomGames(20250101u, 3, 160);
    const std::vector<Position> fixtures = fixturePositions();
    const std::vector<Position> endings = randomEndings(1500);
    const std::vector<Position> placements = randomPlacements(1500);
    corpus.insert(corpus.end(), fixtures.begin(), fixtures.end());
    corpus.insert(corpus.end(), placements.begin(), placements.end());
    corpus.insert(corpus.end(), endings.begin(), endings.end());

    Comparison cmp(builtInTables(), t);
    for (const Position& pos : corpus) cmp.check(pos);
    EXPECT_EQ(cmp.failures, 0) << "of " << cmp.compared << " positions";
    RecordProperty("positions", cmp.compared);
}

// The reference exchange evaluator, which decides whether an advanced passer can step forward,
// against the engine's on every legal move (and every square a piece stands on, from equal to
// target) of the sampled positions, for the side to move and for the other side.
TEST(ReferenceEval, ExchangeAgreesWithTheEngineOnEveryMove) {
    std::vector<Position> corpus = randomGames(555u, 2, 160);
    const std::vector<Position> placements = randomPlacements(600);
    corpus.insert(corpus.end(), placements.begin(), placements.end());
    int compared = 0, failures = 0;
    auto expect = [&](const Position& pos, int from, int to, int flag, int engine, int reference) {
        compared++;
        if (engine != reference && ++failures <= 8)
            ADD_FAILURE() << "exchange " << from << "-" << to << " flag " << flag << " in " << fenOf(pos)
                          << ": engine " << engine << ", reference " << reference;
    };
    for (const Position& pos : corpus) {
        refeval::Board b = refeval::boardOf(pos);
        Move legal[MaxMoves];
        const int n = genLegalMoves(pos, legal);
        for (int i = 0; i < n; i++)
            expect(pos, moveFrom(legal[i]), moveTo(legal[i]), 0, see(pos, legal[i], 0),
                   refeval::exchange(b, moveFrom(legal[i]), moveTo(legal[i])));
        for (int flag = 0; flag <= 1; flag++) {
            b.toMove = (pos.ctm & 1) ^ flag;
            for (int sq = 0; sq < 64; sq++)
                if (b.colour[sq] == b.toMove && b.kind[sq] != King)
                    expect(pos, sq, sq, flag, see(pos, makeMoveWord(sq, sq, Ordinary), flag),
                           refeval::exchange(b, sq, sq));
        }
    }
    EXPECT_EQ(failures, 0) << "of " << compared << " exchanges";
    RecordProperty("exchanges", compared);
}

// Random values for all 44 parameters: every default moved by up to twice its size (and at least
// 30) either way, a few lanes set to 0, each set built into tables of its own.
TEST(ReferenceEvalParams, RandomParameterSetsAgree) {
    const std::vector<Position> games = randomGames(4242u, 2, 120);
    const std::vector<Position> endings = randomEndings(400);
    const std::vector<Position> placements = randomPlacements(400);
    const std::vector<Position> fixtures = fixturePositions();
    std::mt19937 rng(99u);
    auto lane = [&](int value) {
        if (rng() % 10 == 0) return 0;
        const int span = 2 * std::abs(value) + 30;
        return value + int(rng() % unsigned(2 * span + 1)) - span;
    };

    int compared = 0, failures = 0;
    for (int set = 0; set < 16; set++) {
        EvalTables e = {};
        for (int i = 0; i < EvalParamCount; i++)
            e.params[i] = refeval::wordOf({lane(EvalParamTable[i].mg), lane(EvalParamTable[i].eg)});
        buildEvalTables(e);
        const refeval::Tables t = refeval::makeTables(e.params);
        Comparison cmp(e, t);
        auto check = [&](const Position& pos) { cmp.check(pos); };
        for (size_t i = set; i < games.size(); i += 12) check(games[i]);
        for (size_t i = set; i < endings.size(); i += 8) check(endings[i]);
        for (size_t i = set; i < placements.size(); i += 8) check(placements[i]);
        for (const Position& pos : fixtures) check(pos);
        if (cmp.failures) {
            std::ostringstream params;
            for (int i = 0; i < EvalParamCount; i++)
                params << EvalParamTable[i].name << " " << text(refeval::lanesOfWord(e.params[i])) << "  ";
            ADD_FAILURE() << "parameter set " << set << ": " << params.str();
        }
        compared += cmp.compared;
        failures += cmp.failures;
    }
    EXPECT_EQ(failures, 0) << "of " << compared << " comparisons";
    RecordProperty("positions", compared);
}

// Parameters anywhere in the 31-bit lane range, so that products and sums wrap in every lane
// (the mobility slopes stay small enough for their curves to fit, the side-to-move bonus keeps
// its default): psq, pawn structure and piece terms still agree to the bit.
TEST(ReferenceEvalParams, WrappingParametersAgreeLaneByLane) {
    std::vector<Position> corpus = randomGames(8080u, 1, 120);
    const std::vector<Position> placements = randomPlacements(200);
    corpus.insert(corpus.end(), placements.begin(), placements.end());
    std::mt19937 rng(2718u);
    int compared = 0, failures = 0;
    for (int set = 0; set < 6; set++) {
        EvalTables e = {};
        for (int i = 0; i < EvalParamCount; i++) {
            const bool slope = i == P_nmob || i == P_bmob || i == P_rmob || i == P_qmob;
            auto lane = [&] { return slope ? int(rng() % (1u << 25)) - (1 << 24) : int(rng()); };
            e.params[i] = i == P_hmb ? refeval::wordOf({EvalParamTable[i].mg, EvalParamTable[i].eg})
                                     : refeval::wordOf({lane(), lane()});
        }
        buildEvalTables(e);
        const refeval::Tables t = refeval::makeTables(e.params);
        Comparison cmp(e, t, false);
        for (size_t i = set; i < corpus.size(); i += 3) cmp.check(corpus[i]);
        compared += cmp.compared;
        failures += cmp.failures;
    }
    EXPECT_EQ(failures, 0) << "of " << compared << " comparisons";
    RecordProperty("positions", compared);
}

}  // namespace
