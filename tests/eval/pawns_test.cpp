/*
 * Exercises evalPawns through fixed and random positions, checking the score, the passer lists and
 * the table entry it hands back. The tests share one pawn table, testCaches().pawns, whose entries
 * answer by pawnkey without regard to the parameters they were made with. So each test that scores
 * positions clears it first, either directly or through pawnScore. Expected values are white minus
 * black, which lets symmetric positions be checked against zero and mirrored ones against the
 * negation.
 */
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include "eval/eval_support.h"

namespace {

// Clears the table before each evaluation, so the score is worked out from t and not answered by
// an entry stored under other parameters. The entry is dropped, so callers that need the passer
// lists or the slot call evalPawns themselves.
ScorePair pawnScore(const Position& pos, const EvalTables& t = builtInTables()) {
    clearPawnTable(testCaches().pawns);
    PawnEntry* entry = nullptr;
    return evalPawns(pos, t, testCaches().pawns, entry);
}

// A fill includes its starting square: e4 is bit 28, so the north fill sets bits 28, 36, 44, 52
// and 60. With a1 and h8 together, each member fills only its own file, and h8 has nothing further
// north to add.
TEST(PawnFills, FillWholeFilesFromEachMember) {
    EXPECT_EQ(northFill(bit(E4)), 0x1010101010000000ULL);
    EXPECT_EQ(southFill(bit(E4)), 0x0000000010101010ULL);
    EXPECT_EQ(northFill(bit(A1) | bit(H8)), FileABits | bit(H8));
    EXPECT_EQ(southFill(bit(A1) | bit(H8)), bit(A1) | (FileABits << 7));
    EXPECT_EQ(northFill(0), 0u);
}

// Runs with the full built-in parameters, so a term counted for one side only would leave a
// remainder in one of the lanes.
TEST(PawnStructure, StartPositionCancelsInBothLanes) {
    EXPECT_EQ(pawnScore(fenPosition(StartFen)), makePair(0, 0));
}

// Each case keeps only the parameters that carry the term under test, so the whole pawn score
// is that term (white minus black), worked out by hand from the rules.
struct TermCase {
    const char* what;
    const char* fen;
    // More than one parameter may be kept when terms act together: the backward d3 pawn with an
    // open file ahead gets -35/-45 from P_pbkwd and -60/-84 from P_blockedopen, giving -95/-129.
    // The list only refers to its array, which lasts here because TermCases is initialised at
    // namespace scope.
    std::initializer_list<EvalParamIndex> keep;
    int mg, eg;
};

// clang-format off
const TermCase TermCases[] = {
    {"isolated e-pawn, no enemy pawn on its file", "4k3/8/8/8/4P3/8/8/4K3 w - -", {P_isoo, P_isoh},
     -140, -170},
    {"isolated e-pawn facing an enemy e-pawn (black's e7 is backed by d7)",
     "4k3/3pp3/8/8/4P3/8/8/4K3 w - -", {P_isoo, P_isoh}, -35, -35},
    {"doubled a-pawns", "4k3/8/8/8/8/P7/P7/4K3 w - -", {P_pdoubled}, -50, -80},
    {"four islands", "4k3/8/8/8/8/8/P1P1P1P1/4K3 w - -", {P_islands}, -90, -180},
    {"one island", "4k3/8/8/8/8/8/PPPP4/4K3 w - -", {P_islands}, 0, 0},
    {"four distinct attacked squares", "4k3/8/8/8/3PP3/8/8/4K3 w - -", {P_predundant}, 40, 40},
    {"overlapping attacks count once", "4k3/8/8/8/2P1P3/8/8/4K3 w - -", {P_predundant}, 30, 30},
    {"a duo counts both pawns", "4k3/8/8/8/3PP3/8/8/4K3 w - -", {P_duofended}, 40, 0},
    {"a chain counts the defended pawn only", "4k3/8/8/8/4P3/3P4/8/4K3 w - -", {P_duofended},
     20, 0},
    {"backward d3, stop attacked, file open ahead", "4k3/8/8/4p3/2P5/3P4/8/4K3 w - -",
     {P_pbkwd, P_blockedopen}, -95, -129},
    {"backward d3, stop blocked by a pawn", "4k3/8/8/8/2Pp4/3P4/8/4K3 w - -",
     {P_pbkwd, P_blockedopen}, -35, -45},
    {"passer on the sixth rank", "4k3/8/4P3/8/8/8/8/4K3 w - -", {P_passed, P_ppinc}, 614, 983},
    {"passer on the fourth rank", "4k3/8/8/8/4P3/8/8/4K3 w - -", {P_passed, P_ppinc}, 114, 183},
    {"only the front doubled pawn is passed", "4k3/8/8/8/8/P7/P7/4K3 w - -", {P_passed, P_ppinc},
     14, 23},
    {"black passer on its sixth rank", "4k3/8/8/8/8/4p3/8/4K3 w - -", {P_passed, P_ppinc}, -614,
     -983},
    {"a pawn the enemy can still capture is not passed", "4k3/3p4/8/4P3/8/8/8/4K3 w - -",
     {P_passed, P_ppinc}, 0, 0},
    {"king distances to the stop square: own 5, enemy 2", "4k3/8/8/4P3/8/8/8/4K3 w - -",
     {P_kppdist}, 0, 60 - 180},
    {"candidate e4 beside d4, one enemy pawn in its way", "4k3/8/3p4/8/3PP3/8/8/4K3 w - -",
     {P_passed, P_ppinc}, 85, 137},
    {"no candidate with two enemy pawns in its way", "4k3/8/3p1p2/8/3PP3/8/8/4K3 w - -",
     {P_passed, P_ppinc}, 0, 0},
    {"king g1 behind f2 g2 h2: shelter, the g-pawn twice", "6k1/8/8/8/8/8/5PPP/6K1 w - -",
     {P_ksdefm}, 1080, 0},
    {"shelter by rank: g3 is worth 220, h2 270", "6k1/8/8/8/8/6P1/7P/6K1 w - -", {P_ksdefm},
     2 * 220 + 270, 0},
    {"king g1 without an escape square", "6k1/8/8/8/8/8/5PPP/6K1 w - -", {P_luftp}, -108, -180},
    {"h3 gives the king air", "6k1/8/8/8/8/7P/5PP1/6K1 w - -", {P_luftp}, 0, 0},
    {"black king h8: only g7 and h7 are looked at", "7k/6pp/8/8/8/8/8/K7 w - -", {P_luftp}, 108,
     180},
    {"white king a1 behind a2 b2", "7k/8/8/8/8/8/PP6/K7 w - -", {P_luftp}, -108, -180},
    {"king off the back rank needs no escape square", "7k/8/8/8/8/PP6/K7/8 w - -", {P_luftp}, 0,
     0},
    {"storm pawns on the fifth rank against the king's files", "6k1/8/8/5PPP/8/8/8/K7 w - -",
     {P_ksattm}, 3 * 130, 0},
};
// clang-format on

TEST(PawnStructure, SingleTermsMatchHandWorkedValues) {
    for (const TermCase& c : TermCases) {
        // Some positions recur under different parameters: the pawns on a2 and a3 expect -50/-80
        // with P_pdoubled but 14/23 with the passer parameters. Without the clearing in pawnScore,
        // the later case would get the earlier one's stored score.
        const OnlyParams only(c.keep);
        const ScorePair s = pawnScore(fenPosition(c.fen), only);
        EXPECT_EQ(pairMg(s), c.mg) << c.what;
        EXPECT_EQ(pairEg(s), c.eg) << c.what;
    }
}

// Advanced passers are listed in square order (white on ranks 5-7, black on ranks 2-4);
// passers further back still score but are not listed.
TEST(PawnStructure, PasserListsHoldAdvancedPassersInSquareOrder) {
    clearPawnTable(testCaches().pawns);
    // White's f4 pawn is passed too but stands on the fourth rank, so it must be missing from the
    // list.
    const Position pos = fenPosition("4k3/2P5/8/4P3/1p3P1p/8/p7/4K3 w - -");
    PawnEntry* entry = nullptr;
    evalPawns(pos, builtInTables(), testCaches().pawns, entry);
    ASSERT_NE(entry, nullptr);
    // Square order goes by number, so e5 (36) comes before c7 (50). Zero marks an unused place; it
    // is also the number of a1, where no pawn can stand.
    const uint8_t white[8] = {E5, C7, 0, 0, 0, 0, 0, 0};
    const uint8_t black[8] = {A2, B4, H4, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(entry->whitePassers[i], white[i]) << i;
        EXPECT_EQ(entry->blackPassers[i], black[i]) << i;
    }
    EXPECT_EQ(entry->key, pos.pawnkey);
}

TEST(PawnTable, RepeatedProbeIsAnsweredFromTheTable) {
    clearPawnTable(testCaches().pawns);
    const Position pos = fenPosition("r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP3PPP/RNBQK2R w KQkq -");
    // The counters are read after the clearing and compared by difference, so the test does not
    // depend on whether clearing resets them.
    const uint64_t probes = testCaches().pawns.probes, hits = testCaches().pawns.hits;
    PawnEntry* first = nullptr;
    PawnEntry* second = nullptr;
    const ScorePair a = evalPawns(pos, builtInTables(), testCaches().pawns, first);
    EXPECT_EQ(testCaches().pawns.probes, probes + 1);
    EXPECT_EQ(testCaches().pawns.hits, hits);
    const ScorePair b = evalPawns(pos, builtInTables(), testCaches().pawns, second);
    EXPECT_EQ(testCaches().pawns.probes, probes + 2);
    EXPECT_EQ(testCaches().pawns.hits, hits + 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
    // The slot is picked by the low bits of pawnkey, and the caller gets a pointer into the table
    // itself, not a copy.
    EXPECT_EQ(first, &testCaches().pawns.entries[pos.pawnkey & PawnTableMask]);
}

// A stored entry answers by the pawnkey alone: a planted score comes back unchanged, and
// pieces other than pawns and kings never change the pawn score.
TEST(PawnTable, EntryIsKeyedByPawnsAndKingsOnly) {
    clearPawnTable(testCaches().pawns);
    const Position pos = fenPosition("4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - -");
    PawnEntry& slot = testCaches().pawns.entries[pos.pawnkey & PawnTableMask];
    slot.key = pos.pawnkey;
    // This position is its own colour mirror, so a computed score would be 0/0; 123/-45 can come
    // only from the planted entry.
    slot.score = makePair(123, -45);
    PawnEntry* entry = nullptr;
    EXPECT_EQ(evalPawns(pos, builtInTables(), testCaches().pawns, entry), makePair(123, -45));

    const Position withPieces = fenPosition("r2qk1nr/pp3ppp/8/8/8/8/PP3PPP/RN2K2R w - -");
    // pawnScore clears the table before each of the two calls, so two freshly computed scores are
    // compared and the planted one is gone.
    EXPECT_EQ(pawnScore(withPieces), pawnScore(pos));
}

// Colour mirror: the mirrored position's pawn score is the exact negation, and its passer lists
// hold the mirrored squares (the order is by square in both, so compare as sets).
TEST(PawnStructure, MirroredPositionNegatesTheScore) {
    std::vector<Position> corpus = mirrorCorpus();
    const std::vector<Position> endings = randomEndings(2000);
    corpus.insert(corpus.end(), endings.begin(), endings.end());
    for (const Position& pos : corpus) {
        const Position m = mirrored(pos);
        clearPawnTable(testCaches().pawns);
        PawnEntry* e1 = nullptr;
        PawnEntry* e2 = nullptr;
        const ScorePair a = evalPawns(pos, builtInTables(), testCaches().pawns, e1);
        // Copied before the second evaluation, since both positions may map to the same slot and
        // e1 would then point at the mirror's entry.
        const PawnEntry first = *e1;
        const ScorePair b = evalPawns(m, builtInTables(), testCaches().pawns, e2);
        ASSERT_EQ(a, pairNeg(b)) << pos.key;
        Bitboard w1 = 0, b1 = 0, w2 = 0, b2 = 0;
        for (int i = 0; i < 8; i++) {
            // Flipping with 56 changes the rank and keeps the file: e5 (36) becomes e4 (28).
            // Unused places must be skipped, because 0 ^ 56 would add a8 to the set.
            if (first.whitePassers[i]) w1 |= bit(first.whitePassers[i] ^ 56);
            if (first.blackPassers[i]) b1 |= bit(first.blackPassers[i] ^ 56);
            if (e2->whitePassers[i]) w2 |= bit(e2->whitePassers[i]);
            if (e2->blackPassers[i]) b2 |= bit(e2->blackPassers[i]);
        }
        // Colours swap in the mirror, so white's flipped passers must be the mirror's black ones.
        // As lists they could differ: e5, c7 flips to e4, c2, but the mirror lists c2 first.
        ASSERT_EQ(w1, b2);
        ASSERT_EQ(b1, w2);
    }
}

}  // namespace
