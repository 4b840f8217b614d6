// The search's numbers as a personality sets them: every margin, depth limit, count and switch that
// the node, the quiescence search and the root read, each a key of a personality file (a line
// "name value") with its default and its range. The defaults are the engine's own search
// (tunables.h says what each of its numbers does); the selective rules after them are off at
// their defaults, so that a personality that names none of them searches node for node as the
// engine always has.
//
// Nothing searches with a key directly: buildSearchRules turns a set of keys into the record the
// nodes read (the keys and the tables made from them), and each worker takes its own copy of it
// when a search starts.
#pragma once

#include <cstdint>

// Depths and reductions are in half-plies, scores in centipawns, shares in the unit the name says.
struct SearchParams {
    // ---- Quiescence
    int standingBonus, deltaMargin;
    // ---- Futility: the margins by depth, the futility node's depth limit, and the share of the
    // margin a single quiet move is held to (percent)
    int futilityMargin2, futilityMargin3, futilityMargin4, futilityMargin5, futilityMargin6, futilityMargin7,
        futilityMargin8, futilityMargin9, futilityMargin10, futilityMargin11, futilityMargin12,
        futilityMargin13;
    int futilityNodeMaxDepth, moveFutilityPercent;
    // ---- Static pruning before any move
    int staticPruningMaxDepth, staticMargin, threatWeight, threatOffsetMinDepth, threatOffset;
    // ---- Null move
    int nullMoveMinDepth, nullMoveReduction, deepNullMoveAboveDepth, deepNullMoveReduction, nullVerifyMinDepth,
        nullVerifyReduction, nullThreatBelowDepth;
    // ---- Pruning of single quiet moves: the depth below which any is pruned, and the move-count
    // limits (moveCountShallow from that move on up to moveCountShallowMaxDepth, moveCountDeep up to
    // moveCountMaxDepth)
    int pruningBelowDepth, moveCountMaxDepth, moveCountShallowMaxDepth, moveCountShallow, moveCountDeep;
    // ---- Principal-variation nodes: internal iterative deepening and the singular extension
    int iidAboveDepth, iidReduction, singularMinDepth, singularMargin, singularReduction;
    // ---- Late-move reductions: reductionScale (tenths) x log10(late moves), plus a base; a side
    // reduced less than its opponent along the line is reduced by a half-ply only (reductionBalance)
    int reductionAboveDepth, threatTestMaxDepth, zwReductionAfterLateMoves, zwReductionBase,
        pvReductionAfterLateMoves, pvReductionBase, reductionScale, reductionBalance;
    // ---- Move ordering memory and the root's extensions
    int historyLimit, rootCheckExtension, rootPassedPushExtension;

    // ---- The selective rules, each off at its default (search_params.cpp says what each key does)
    int lmpMaxDepth, lmpBase, lmpScale, lmpNotImprovingPercent;
    int lmrLogLog, lmrBase, lmrDivisor, lmrPv, lmrNotImproving, lmrHistoryDivisor;
    int historyPruneMaxDepth, historyPruneMargin;
    int seeQuietMaxDepth, seeQuietMargin;
    int rfpMaxDepth, rfpMargin, rfpImproving;
    int razorMaxDepth, razorBase, razorMargin;
    int probcutMinDepth, probcutMargin, probcutReduction;
    int iirMinDepth, iirReduction;
    int aspirationWindow, aspirationMinIteration;
    int contHistory;
    int singularZwMinDepth, singularZwExtension;
};

// A key: its name in a personality file, the field it sets, its default and its range (a value
// outside the range is held to it), and what it does.
struct SearchParamInfo {
    const char* name;
    int SearchParams::*field;
    int value;
    int min, max;
    const char* help;
};

// Every field of SearchParams is a key.
constexpr int SearchParamCount = int(sizeof(SearchParams) / sizeof(int));
extern const SearchParamInfo SearchParamTable[SearchParamCount];

// The index of the key named name (case-sensitive), -1 for none.
int searchParamIndex(const char* name);

// Every key at its default.
void defaultSearchParams(SearchParams& p);

// The reductions of the log x log table (lmrLogLog): by depth in whole plies and by move number,
// each up to its last entry, in hundredths of a half-ply.
constexpr int LogLogEntries = 64;

// What the nodes read: the keys, and the tables and sums made from them once so that no node
// works them out.
struct SearchRules {
    SearchParams p;
    int futilityMargin[14];   // by depth: futilityMarginN at N, 0 below 2
    double moveFutility[14];  // moveFutilityPercent of each margin, as the move futility test adds it
    double reduction[256];    // reductionScale x log10(i) for the i-th late move (entry 0 = 0)
    int16_t logLog[LogLogEntries][LogLogEntries];
    bool improving;      // a rule reads whether the node improved on two plies before
    bool signedHistory;  // a rule reads the signed history and its continuation rows
};

// Builds r from p (held to the keys' ranges first).
void buildSearchRules(SearchRules& r, const SearchParams& p);

// The engine's own search, built once at start-up (initTables): the rules of every search that is
// not handed others.
extern SearchRules BuiltInSearch;
void initSearchRules();
