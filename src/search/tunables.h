// Every number the search is tuned by, in one place, each with its unit in its name: depths and
// reductions in half-plies (OnePly = 2), scores in centipawns (Cp), times in seconds or as shares
// of the move's target time, node intervals in nodes. The rules that read them are in the node,
// root and driver code; the comments here say what each number does, not why the code reads it
// where it does. The numbers of the node, quiescence and root rules are the defaults of the
// personality's search keys (search_params.h), which the search reads instead; the driver's,
// the clock's and the poll's are read here.
#pragma once

#include <cstdint>

#include "board/types.h"

// Depth is counted in half-plies; extensions add one half-ply. A node with depth
// HorizonHalfPlies or less is a quiescence node.
constexpr int OnePly = 2;
constexpr int HorizonHalfPlies = 1;

// ---- Quiescence search

// The score a side keeps by capturing nothing more gets a small bonus that grows with the level
// (q is 0, -2, -4, ... below the horizon): StandingBonusCp at the first level, 2 more at each
// deeper one (the bonus is StandingBonusCp - q).
constexpr int StandingBonusCp = 2;

// Below this level a side out of check stops capturing.
constexpr int DeepestQLevelHalfPlies = -25;

// A capture that cannot lift the standing score to alpha even with the victim's whole value and
// this margin is not worth searching (unless it gives check).
constexpr int DeltaMarginCp = 60;

// Table depths of quiescence results: the first level, which also searches checks, is worth more
// than the deeper ones.
constexpr int QFirstLevelTableDepthHalfPlies = 0;
constexpr int QDeeperLevelTableDepthHalfPlies = -OnePly;

// ---- Zero-window nodes: pruning before any move

// Futility margins by depth. A node at depth FutilityNodeMaxDepthHalfPlies or less whose
// evaluation is this far below beta searches only captures and checks; a quiet move there whose
// evaluation plus MoveFutilityPercent of the margin stays below beta is not searched at all.
constexpr int FutilityMarginCp[14] = {300, 300, 100, 112, 200, 212, 231, 244, 262, 275, 325, 337, 362, 375};
constexpr int FutilityNodeMaxDepthHalfPlies = 5;
constexpr int MoveFutilityPercent = 75;

// Static pruning, for a side out of check whose evaluation already reaches beta: up to depth
// StaticPruningMaxDepthHalfPlies a lead above StaticMarginCp returns beta; below the null-move
// depth a lead that survives ThreatWeightCp per unit of threat level (and ThreatOffsetCp more
// from ThreatOffsetMinDepthHalfPlies) returns beta too.
constexpr int StaticPruningMaxDepthHalfPlies = 6;
constexpr int StaticMarginCp = 120;
constexpr int ThreatWeightCp = 20;
constexpr int ThreatOffsetMinDepthHalfPlies = 4;
constexpr int ThreatOffsetCp = 16;

// Null move: from NullMoveMinDepthHalfPlies the side to move passes, and a search of the
// opponent's reply NullMoveReductionHalfPlies shallower (DeepNullMoveReductionHalfPlies above
// DeepNullMoveAboveDepthHalfPlies) that still fails high proves the node good enough. From
// NullVerifyMinDepthHalfPlies that is verified by a normal search NullVerifyReductionHalfPlies
// shallower. After a failed null move at a reduced node shallower than
// NullThreatBelowDepthHalfPlies, a threat tied to the move that led here sends the move back for
// a full-depth search (no node is both below the null-move depth and at it, so this test never
// fires with these numbers).
constexpr int NullMoveMinDepthHalfPlies = 6;
constexpr int NullMoveReductionHalfPlies = 8;
constexpr int DeepNullMoveAboveDepthHalfPlies = 15;
constexpr int DeepNullMoveReductionHalfPlies = 10;
constexpr int NullVerifyMinDepthHalfPlies = 12;
constexpr int NullVerifyReductionHalfPlies = 10;
constexpr int NullThreatBelowDepthHalfPlies = 6;

// ---- Zero-window nodes: pruning of single moves

// Quiet moves that are not protected (checks, passed-pawn pushes, evasions) may be pruned below
// PruningBelowDepthHalfPlies: by their number at MoveCountMaxDepthHalfPlies and less, or by
// futility.
constexpr int PruningBelowDepthHalfPlies = 12;
constexpr int MoveCountMaxDepthHalfPlies = 5;

// From this move on (captures counted) quiet moves are skipped: MoveCountShallow at depth
// MoveCountShallowMaxDepthHalfPlies and less, MoveCountDeep up to MoveCountMaxDepthHalfPlies, none
// deeper.
constexpr int MoveCountShallowMaxDepthHalfPlies = 3;
constexpr int MoveCountShallow = 7;
constexpr int MoveCountDeep = 11;

// ---- Principal-variation nodes

// Internal iterative deepening: without a stored move, a node deeper than IidAboveDepthHalfPlies
// first searches itself IidReductionHalfPlies shallower to find one.
constexpr int IidAboveDepthHalfPlies = 9;
constexpr int IidReductionHalfPlies = 4;

// Singular extension: from SingularMinDepthHalfPlies the hash move is extended by a half-ply when
// no other move reaches SingularMarginCp below the stored score in a search
// SingularReductionHalfPlies shallower.
constexpr int SingularMinDepthHalfPlies = 10;
constexpr int SingularMarginCp = 80;
constexpr int SingularReductionHalfPlies = 8;
constexpr int SingularMarginMaxCp = 400;  // the most a personality may set

// ---- Late-move reductions, both kinds of node

// Late quiet moves are searched shallower above ReductionAboveDepthHalfPlies, unless the move
// threatens something at depth ThreatTestMaxDepthHalfPlies or less: in a zero-window node from
// the late move after ZwReductionAfterLateMoves, by ZwReductionBaseHalfPlies plus the table's
// value; in a principal-variation node from the late move after PvReductionAfterLateMoves, by the
// table's value alone. The table holds LateMoveReductionScaleTenths / 10 x log10(i) half-plies for
// the i-th late move (entry 0 = 0).
constexpr int ReductionAboveDepthHalfPlies = 5;
constexpr int ThreatTestMaxDepthHalfPlies = 9;
constexpr int ZwReductionAfterLateMoves = 1;
constexpr int ZwReductionBaseHalfPlies = 2;
constexpr int PvReductionAfterLateMoves = 4;
constexpr int PvReductionBaseHalfPlies = 0;
constexpr int LateMoveReductionScaleTenths = 30;

// ---- Move ordering memory

// After a quiet fail high the moves' history counts grow by the depth in whole plies; an entry
// whose counts pass HistoryLimitCount is halved.
constexpr uint32_t HistoryLimitCount = 150;

// A move repeats a position when the same key stands 2, 4, 6, ... records back; the walk ends at
// a record reached by a null move, or the game's first record, and goes back this far at most.
constexpr int RepetitionLookBackPlies = 40;

// ---- The root

// The root's extensions: a check by a whole ply, a passed-pawn push by a half-ply.
constexpr int RootCheckExtensionHalfPlies = 2;
constexpr int RootPassedPushExtensionHalfPlies = 1;

// A move whose iteration-1 score beats the next best by more than this is an easy move.
constexpr int EasyMoveMarginCp = 150;

// A new best move is reported with its full line from this iteration on.
constexpr int ReportBestFromIteration = 5;

// Beyond this iteration, once a search has run this long, each root move is announced.
constexpr int CurrMoveAfterIteration = 5;
constexpr double CurrMoveDelaySeconds = 0.25;

// ---- The driver

// Iteration k searches 2k + 1 half-plies.
constexpr int FirstIterationDepthHalfPlies = OnePly + 1;

// The most iterations of a search that waits for "stop" (infinite, or a mate search without
// other limit) and of any other search without a depth given.
constexpr int WaitingSearchIterations = 100;
constexpr int OtherSearchIterations = 99;

// When to stop between iterations, as shares of the target time: an easy move (after iteration
// EasyMoveAfterIteration) once EasyMoveShare of it is used; a best move that did not change during
// the iteration past StableShare; one that changed past UnstableShare.
constexpr int EasyMoveAfterIteration = 6;
constexpr double EasyMoveShare = 0.064;
constexpr double StableShare = 0.65;
constexpr double UnstableShare = 2.5;

// ---- Polling: input, the clock and the node limit

// Input and clock are polled every PollIntervalNodes nodes; a search against the clock also reads
// the clock every FineTimeIntervalNodes nodes, since polls can be tens of milliseconds apart, and
// one with a node limit tests it every NodeLimitIntervalNodes nodes.
constexpr uint32_t PollIntervalNodes = 1 << 16;
constexpr uint32_t FineTimeIntervalNodes = 1 << 10;
constexpr uint32_t NodeLimitIntervalNodes = 1 << 6;

// ---- Time allocation

// A search with no clock (infinite, a depth or a node count alone) has this target and limit:
// 366 days.
constexpr double NoTimeLimitSeconds = 31622400.0;

// A movetime is the GUI's deadline for bestmove: the search stops MovetimeMarginSeconds before
// it, or at ShortMovetimeShare of it when it is ShortMovetimeSeconds or less.
constexpr double MovetimeMarginSeconds = 0.01;
constexpr double ShortMovetimeSeconds = 0.1;
constexpr double ShortMovetimeShare = 0.9;

// The goal of a move against the clock. With moves to go: the time left shared over them and
// MovesToGoReserve more. Without: with an increment (above NoIncrementSeconds) a share of the
// time above it over IncrementGameMoves, plus IncrementShare of the increment; without one
// SuddenDeathShare of the time left. Never more than GoalCapShare of the time left, never less
// than MinimumGoalSeconds.
constexpr int MovesToGoReserve = 5;
constexpr double NoIncrementSeconds = 0.00001;
constexpr int IncrementGameMoves = 30;
constexpr double IncrementShare = 0.9;
constexpr double SuddenDeathShare = 0.025;
constexpr double GoalCapShare = 0.2;
constexpr double MinimumGoalSeconds = 0.005;

// Any poll stops a search past HardLimitFactor times its goal, but one search never takes more
// than HardLimitShare of what is left (less HardLimitSlackSeconds), never reaches into the last
// ReplyReserveSeconds, and gets at least MinimumHardLimitSeconds: with less than that left the
// engine answers at once and lets the increment refill the clock. The reserve is what a reply
// may lose on its way: a GUI busy with other work, or a loaded machine, reads a bestmove tens of
// milliseconds late, and at a fast increment the clock settles just above the reserve, so the
// reserve is all the margin such a delay has.
constexpr double HardLimitFactor = 4;
constexpr double HardLimitShare = 0.5;
constexpr double HardLimitSlackSeconds = 0.005;
constexpr double ReplyReserveSeconds = 0.1;
constexpr double MinimumHardLimitSeconds = 0.001;

// ---- Syzygy tablebases

// A node's verdict from the tables is stored this much deeper than the node (no search of it
// would do better), and at most this deep.
constexpr int TablebaseDepthBonusHalfPlies = 6 * OnePly;
constexpr int TablebaseStoreDepthHalfPlies = MaxPly * OnePly;
