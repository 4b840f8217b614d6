/*
 * Keeps the search's tunable numbers in one table and turns a set of them into the form the nodes
 * read. A row ties a name to a SearchParams field through a pointer to member, with its default,
 * its limits and a help text, so that lookup by name, filling in defaults and clamping are plain
 * loops over the same rows. buildSearchRules() copies and clamps a set, then derives margins,
 * reduction tables and two switches from the clamped copy. The derived values do not follow later
 * changes to the parameters: a changed number reaches them only through another build.
 */
#include "search/search_params.h"

#include <cmath>
#include <cstring>

#include "board/types.h"
#include "search/tunables.h"

// In the order "ostrel-personality defaults" writes them. The depth limits that switch a rule off
// by standing beyond every depth go up to 255 half-plies.
const SearchParamInfo SearchParamTable[SearchParamCount] = {
    {"standingBonus", &SearchParams::standingBonus, StandingBonusCp, 0, 100,
     "quiescence: the bonus of the standing score at its first level (2 more at each deeper one)"},
    {"deltaMargin", &SearchParams::deltaMargin, DeltaMarginCp, 0, 1000,
     "quiescence: a capture that cannot lift the standing score to alpha by its victim and this is skipped"},
    {"futilityMargin2", &SearchParams::futilityMargin2, FutilityMarginCp[2], 0, 2000,
     "futility margin at depth 2"},
    {"futilityMargin3", &SearchParams::futilityMargin3, FutilityMarginCp[3], 0, 2000,
     "futility margin at depth 3"},
    {"futilityMargin4", &SearchParams::futilityMargin4, FutilityMarginCp[4], 0, 2000,
     "futility margin at depth 4"},
    {"futilityMargin5", &SearchParams::futilityMargin5, FutilityMarginCp[5], 0, 2000,
     "futility margin at depth 5"},
    {"futilityMargin6", &SearchParams::futilityMargin6, FutilityMarginCp[6], 0, 2000,
     "futility margin at depth 6"},
    {"futilityMargin7", &SearchParams::futilityMargin7, FutilityMarginCp[7], 0, 2000,
     "futility margin at depth 7"},
    {"futilityMargin8", &SearchParams::futilityMargin8, FutilityMarginCp[8], 0, 2000,
     "futility margin at depth 8"},
    {"futilityMargin9", &SearchParams::futilityMargin9, FutilityMarginCp[9], 0, 2000,
     "futility margin at depth 9"},
    {"futilityMargin10", &SearchParams::futilityMargin10, FutilityMarginCp[10], 0, 2000,
     "futility margin at depth 10"},
    {"futilityMargin11", &SearchParams::futilityMargin11, FutilityMarginCp[11], 0, 2000,
     "futility margin at depth 11"},
    {"futilityMargin12", &SearchParams::futilityMargin12, FutilityMarginCp[12], 0, 2000,
     "futility margin at depth 12"},
    {"futilityMargin13", &SearchParams::futilityMargin13, FutilityMarginCp[13], 0, 2000,
     "futility margin at depth 13"},
    {"futilityNodeMaxDepth", &SearchParams::futilityNodeMaxDepth, FutilityNodeMaxDepthHalfPlies, 0, 13,
     "a zero-window node this deep or less, its margin below beta, searches only captures and checks"},
    {"moveFutilityPercent", &SearchParams::moveFutilityPercent, MoveFutilityPercent, 0, 400,
     "a quiet move whose evaluation plus this share of the margin stays below beta is pruned"},
    {"staticPruningMaxDepth", &SearchParams::staticPruningMaxDepth, StaticPruningMaxDepthHalfPlies, 0, 255,
     "static pruning up to this depth"},
    {"staticMargin", &SearchParams::staticMargin, StaticMarginCp, 0, 2000,
     "static pruning: a lead over beta above this returns beta"},
    {"threatWeight", &SearchParams::threatWeight, ThreatWeightCp, 0, 500,
     "static pruning below the null move: the lead kept per unit of threat level"},
    {"threatOffsetMinDepth", &SearchParams::threatOffsetMinDepth, ThreatOffsetMinDepthHalfPlies, 0, 255,
     "from this depth the threat test asks threatOffset more"},
    {"threatOffset", &SearchParams::threatOffset, ThreatOffsetCp, 0, 500, "see threatOffsetMinDepth"},
    {"nullMoveMinDepth", &SearchParams::nullMoveMinDepth, NullMoveMinDepthHalfPlies, 2, 255,
     "the null move from this depth"},
    {"nullMoveReduction", &SearchParams::nullMoveReduction, NullMoveReductionHalfPlies, 2, 40,
     "the null move's reply is searched this much shallower"},
    {"deepNullMoveAboveDepth", &SearchParams::deepNullMoveAboveDepth, DeepNullMoveAboveDepthHalfPlies, 0, 255,
     "above this depth the reply is searched deepNullMoveReduction shallower"},
    {"deepNullMoveReduction", &SearchParams::deepNullMoveReduction, DeepNullMoveReductionHalfPlies, 2, 40,
     "see deepNullMoveAboveDepth"},
    {"nullVerifyMinDepth", &SearchParams::nullVerifyMinDepth, NullVerifyMinDepthHalfPlies, 0, 255,
     "from this depth a null move's fail high is verified by a search of the node"},
    {"nullVerifyReduction", &SearchParams::nullVerifyReduction, NullVerifyReductionHalfPlies, 2, 40,
     "the verification is this much shallower"},
    {"nullThreatBelowDepth", &SearchParams::nullThreatBelowDepth, NullThreatBelowDepthHalfPlies, 0, 255,
     "below this depth a failed null move whose threat is tied to the move before fails the reduced move"},
    {"pruningBelowDepth", &SearchParams::pruningBelowDepth, PruningBelowDepthHalfPlies, 0, 14,
     "quiet moves of zero-window nodes may be pruned below this depth"},
    {"moveCountMaxDepth", &SearchParams::moveCountMaxDepth, MoveCountMaxDepthHalfPlies, 0, 13,
     "move-count pruning up to this depth"},
    {"moveCountShallowMaxDepth", &SearchParams::moveCountShallowMaxDepth, MoveCountShallowMaxDepthHalfPlies, 0,
     13, "up to this depth the limit is moveCountShallow, deeper moveCountDeep"},
    {"moveCountShallow", &SearchParams::moveCountShallow, MoveCountShallow, 1, MaxMoves + 1,
     "quiet moves from this one on (captures counted) are pruned"},
    {"moveCountDeep", &SearchParams::moveCountDeep, MoveCountDeep, 1, MaxMoves + 1, "see moveCountShallow"},
    {"iidAboveDepth", &SearchParams::iidAboveDepth, IidAboveDepthHalfPlies, 0, 255,
     "a principal-variation node deeper than this without a table move searches itself shallower first"},
    {"iidReduction", &SearchParams::iidReduction, IidReductionHalfPlies, 2, 40, "how much shallower"},
    {"singularMinDepth", &SearchParams::singularMinDepth, SingularMinDepthHalfPlies, 0, 255,
     "the singular extension of the table move from this depth"},
    {"singularMargin", &SearchParams::singularMargin, SingularMarginCp, 0, SingularMarginMaxCp,
     "no other move may come this close to the stored score"},
    {"singularReduction", &SearchParams::singularReduction, SingularReductionHalfPlies, 2, 40,
     "the other moves are searched this much shallower"},
    {"reductionAboveDepth", &SearchParams::reductionAboveDepth, ReductionAboveDepthHalfPlies, 0, 255,
     "late moves are reduced above this depth"},
    {"threatTestMaxDepth", &SearchParams::threatTestMaxDepth, ThreatTestMaxDepthHalfPlies, 0, 255,
     "up to this depth a move that threatens something is not reduced"},
    {"zwReductionAfterLateMoves", &SearchParams::zwReductionAfterLateMoves, ZwReductionAfterLateMoves, 0, 255,
     "zero-window nodes reduce the late moves after this many"},
    {"zwReductionBase", &SearchParams::zwReductionBase, ZwReductionBaseHalfPlies, 0, 20,
     "and by this plus the table's value"},
    {"pvReductionAfterLateMoves", &SearchParams::pvReductionAfterLateMoves, PvReductionAfterLateMoves, 0, 255,
     "principal-variation nodes reduce the late moves after this many"},
    {"pvReductionBase", &SearchParams::pvReductionBase, PvReductionBaseHalfPlies, 0, 20,
     "and by this plus the table's value"},
    {"reductionScale", &SearchParams::reductionScale, LateMoveReductionScaleTenths, 0, 200,
     "the table's value for the i-th late move: this many tenths of a half-ply times log10(i)"},
    {"reductionBalance", &SearchParams::reductionBalance, 1, 0, 1,
     "1: a side reduced less than its opponent along the line is reduced by a half-ply only"},
    {"historyLimit", &SearchParams::historyLimit, HistoryLimitCount, 1, 1000000,
     "a history entry whose counts pass this is halved"},
    {"rootCheckExtension", &SearchParams::rootCheckExtension, RootCheckExtensionHalfPlies, 0, 4,
     "a checking move at the root is searched this much deeper"},
    {"rootPassedPushExtension", &SearchParams::rootPassedPushExtension, RootPassedPushExtensionHalfPlies, 0, 4,
     "a passed-pawn push at the root is searched this much deeper"},

    {"lmpMaxDepth", &SearchParams::lmpMaxDepth, 0, 0, 40,
     "late-move pruning by a formula up to this depth, in place of the move-count limits (0: off): quiet "
     "moves from lmpBase + lmpScale/10 x plies^2 on"},
    {"lmpBase", &SearchParams::lmpBase, 3, 0, 100, "see lmpMaxDepth"},
    {"lmpScale", &SearchParams::lmpScale, 10, 0, 200, "see lmpMaxDepth"},
    {"lmpNotImprovingPercent", &SearchParams::lmpNotImprovingPercent, 50, 10, 100,
     "the share of the limit a node keeps that did not improve on two plies before"},
    {"lmrLogLog", &SearchParams::lmrLogLog, 0, 0, 1,
     "1: late moves are reduced by lmrBase/100 + ln(plies) ln(move number) / (lmrDivisor/100) plies "
     "instead of the log10 table"},
    {"lmrBase", &SearchParams::lmrBase, 75, -200, 400, "see lmrLogLog"},
    {"lmrDivisor", &SearchParams::lmrDivisor, 225, 50, 1000, "see lmrLogLog"},
    {"lmrPv", &SearchParams::lmrPv, 2, 0, 8, "log x log: half-plies less in a principal-variation node"},
    {"lmrNotImproving", &SearchParams::lmrNotImproving, 1, 0, 8,
     "log x log: half-plies more where the node did not improve"},
    {"lmrHistoryDivisor", &SearchParams::lmrHistoryDivisor, 0, 0, 100000,
     "log x log: a half-ply less for each this much of the move's signed history (more when it is "
     "negative); 0: off"},
    {"historyPruneMaxDepth", &SearchParams::historyPruneMaxDepth, 0, 0, 40,
     "up to this depth a quiet move whose signed history is below -historyPruneMargin per ply is pruned "
     "(0: off)"},
    {"historyPruneMargin", &SearchParams::historyPruneMargin, 2000, 0, 50000, "see historyPruneMaxDepth"},
    {"seeQuietMaxDepth", &SearchParams::seeQuietMaxDepth, 0, 0, 40,
     "up to this depth a quiet move that loses more than seeQuietMargin/10 pawns per ply by exchange is "
     "pruned (0: off)"},
    {"seeQuietMargin", &SearchParams::seeQuietMargin, 10, 0, 100, "see seeQuietMaxDepth"},
    {"rfpMaxDepth", &SearchParams::rfpMaxDepth, 0, 0, 40,
     "reverse futility up to this depth: a zero-window node whose evaluation stands rfpMargin per ply "
     "above beta returns it (0: off)"},
    {"rfpMargin", &SearchParams::rfpMargin, 80, 0, 1000, "see rfpMaxDepth"},
    {"rfpImproving", &SearchParams::rfpImproving, 1, 0, 8,
     "reverse futility: plies fewer of margin where the node improved"},
    {"razorMaxDepth", &SearchParams::razorMaxDepth, 0, 0, 40,
     "razoring up to this depth: a zero-window node whose evaluation is razorBase + razorMargin per ply "
     "below beta returns the quiescence score when that stays below too (0: off)"},
    {"razorBase", &SearchParams::razorBase, 300, 0, 2000, "see razorMaxDepth"},
    {"razorMargin", &SearchParams::razorMargin, 150, 0, 2000, "see razorMaxDepth"},
    {"probcutMinDepth", &SearchParams::probcutMinDepth, 0, 0, 255,
     "ProbCut from this depth: a good capture whose quiescence and reduced search hold beta + probcutMargin "
     "ends a zero-window node (0: off)"},
    {"probcutMargin", &SearchParams::probcutMargin, 200, 0, 2000, "see probcutMinDepth"},
    {"probcutReduction", &SearchParams::probcutReduction, 8, 2, 40,
     "the capture's search is this much shallower than the node's"},
    {"iirMinDepth", &SearchParams::iirMinDepth, 0, 0, 255,
     "internal iterative reduction from this depth: a node without a table move is searched iirReduction "
     "shallower (0: off)"},
    {"iirReduction", &SearchParams::iirReduction, 2, 1, 8, "see iirMinDepth"},
    {"aspirationWindow", &SearchParams::aspirationWindow, 0, 0, 1000,
     "the root's first move is searched within this of the last iteration's score, the window widened "
     "on failure (0: off)"},
    {"aspirationMinIteration", &SearchParams::aspirationMinIteration, 5, 2, 100,
     "aspiration windows from this iteration on"},
    {"contHistory", &SearchParams::contHistory, 0, 0, 1,
     "1: quiet moves are ordered by the signed history with its rows of the moves one and two plies "
     "before"},
    {"singularZwMinDepth", &SearchParams::singularZwMinDepth, 0, 0, 255,
     "the singular test in zero-window nodes too from this depth, where the stored lower bound is at most "
     "singularReduction shallower (0: off)"},
    {"singularZwExtension", &SearchParams::singularZwExtension, 2, 1, 4,
     "how much deeper a zero-window node searches its singular table move"},
};

// Filled by initSearchRules(), which has to run before anything reads the built-in rules.
SearchRules BuiltInSearch;

// Finds a parameter's row by a linear scan with an exact, case-sensitive comparison. The result
// indexes SearchParamTable, so it changes when rows are reordered and should not be kept as a
// lasting identifier. name must be a terminated string, as strcmp reads it unchecked.
int searchParamIndex(const char* name) {
    for (int i = 0; i < SearchParamCount; i++)
        if (std::strcmp(name, SearchParamTable[i].name) == 0) return i;
    // An unknown name gives -1, which is no valid row: the caller has to test for it before
    // indexing the table.
    return -1;
}

// Writes the default of each row into the field the row points to. A field without a row is left
// as it was, so a new parameter needs its row here as well as its member in SearchParams.
void defaultSearchParams(SearchParams& p) {
    for (int i = 0; i < SearchParamCount; i++) p.*SearchParamTable[i].field = SearchParamTable[i].value;
}

// Derives a complete rule set from the given numbers. Values outside their limits are pulled to
// the nearest limit without any report, so a caller that wants to tell the user about a bad number
// must compare it with the table itself. The tables are rebuilt whole on each call, whatever r
// held before.
void buildSearchRules(SearchRules& r, const SearchParams& given) {
    // The copy comes first, so that clamping changes r.p and leaves the caller's set alone.
    r.p = given;
    // From here on p means the clamped copy. Reading given below instead would let numbers outside
    // the limits into the tables.
    SearchParams& p = r.p;
    // This loop must come before the derivations, which rely on the limits. A given lmrDivisor of
    // 0, for example, becomes 50 here, so the division further down is by 0.5 and not by zero.
    for (int i = 0; i < SearchParamCount; i++) {
        const SearchParamInfo& k = SearchParamTable[i];
        // A reference through the member pointer, so the assignment below lands in r.p itself.
        int& v = p.*k.field;
        v = v < k.min ? k.min : v > k.max ? k.max : v;
    }
    // Indexed by depth in half-plies, 0 to 13. Depths 0 and 1 have no parameter because such nodes
    // go to the quiescence search before a margin is read. The length is tied to two limits in the
    // table above: futilityNodeMaxDepth is at most 13, and pruningBelowDepth is at most 14 with a
    // strict comparison, so search() indexes no deeper than 13. Raising either limit needs longer
    // arrays here and in SearchRules.
    const int margins[14] = {0,
                             0,
                             p.futilityMargin2,
                             p.futilityMargin3,
                             p.futilityMargin4,
                             p.futilityMargin5,
                             p.futilityMargin6,
                             p.futilityMargin7,
                             p.futilityMargin8,
                             p.futilityMargin9,
                             p.futilityMargin10,
                             p.futilityMargin11,
                             p.futilityMargin12,
                             p.futilityMargin13};
    // A percent over 100.0 gives the share the engine always wrote as a literal (75 gives 0.75
    // exactly), so the default moves are pruned as before, bit for bit.
    const double share = p.moveFutilityPercent / 100.0;
    for (int d = 0; d < 14; d++) {
        // The full margin decides whether a whole zero-window node is a futility node, that is,
        // whether it looks at captures and checks only.
        r.futilityMargin[d] = margins[d];
        // The share is for single quiet moves. With a margin of 100 and 75 percent, an evaluation
        // of 100 and a beta of 180, the node is no futility node (200 is not below 180), yet a
        // quiet move open to pruning is skipped, as 175 is below 180. search() cuts the sum to an
        // integer only after adding the evaluation.
        r.moveFutility[d] = share * margins[d];
    }
    // The parameter is in tenths, so 20 means 2.0 half-plies per factor of ten in the late-move
    // count.
    const double scale = p.reductionScale / 10.0;
    // Set by hand, because the logarithm of 0 is minus infinity. Entry 1 comes out as 0 by itself.
    r.reduction[0] = 0;
    // The fractions are kept, since search() adds the base before it truncates. With a scale of
    // 2.0 and a base of 2, the fifth late move gets 2 + 1.398, cut to 3 half-plies.
    for (int i = 1; i < 256; i++) r.reduction[i] = scale * std::log10(double(i));
    // Built even when lmrLogLog is 0, so the table does not depend on the switch.
    for (int d = 0; d < LogLogEntries; d++) {
        for (int m = 0; m < LogLogEntries; m++) {
            // Row 0 and column 0 are set to 0, as a logarithm of 0 would give an infinity, or no
            // number at all when multiplied by the logarithm of 1. Where d or m is 1 the product
            // vanishes and the base alone remains: 75 gives 0.75 plies.
            const double plies =
                d && m ? p.lmrBase / 100.0 + std::log(double(d)) * std::log(double(m)) / (p.lmrDivisor / 100.0)
                       : 0.0;
            // Stored in hundredths of a half-ply, which keeps the fraction in an integer. With
            // base 75 and divisor 225, d = m = 8 gives 0.75 + 4.324 / 2.25 = 2.672 plies, stored
            // as 534. A negative lmrBase can push small entries below zero; they become 0, so no
            // entry stands for an extension.
            const double hundredths = plies > 0 ? std::round(plies * OnePly * 100) : 0;
            // The cap keeps the value within int16_t before the cast. It stands for 160 plies.
            r.logLog[d][m] = int16_t(hundredths > 32000 ? 32000 : hundredths);
        }
    }
    // Set when a rule that asks whether the node improved is switched on. Otherwise search() skips
    // noteImproving(), passes false on, and spares principal-variation nodes a static evaluation.
    // A new rule that reads the flag must be added here, or it will see false at every node.
    r.improving = p.lmpMaxDepth > 0 || p.lmrLogLog || p.rfpMaxDepth > 0;
    // The same for the signed history. While this is false search() neither updates it nor reads
    // it, and a quiet move's history counts as 0, so a new rule that uses the history has to join
    // this condition.
    r.signedHistory = p.lmrHistoryDivisor > 0 || p.historyPruneMaxDepth > 0 || p.contHistory;
}

// Fills BuiltInSearch from the table's defaults. They take the same path as any other set,
// clamping included, so a default written outside its own limits would be changed here too.
void initSearchRules() {
    SearchParams p;
    // Must precede the build, which reads the whole set.
    defaultSearchParams(p);
    buildSearchRules(BuiltInSearch, p);
}
