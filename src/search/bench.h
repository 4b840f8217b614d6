// The bench: a fixed search of fixed positions whose node total is the engine's signature. The
// same build and list always give the same total, so a change that alters it changes how the
// engine searches.
#pragma once

#include <cstdint>

#include "eval/network.h"
#include "eval/params.h"
#include "search/search_params.h"

constexpr int BenchDepth = 11;          // iterations per position
constexpr int BenchHashMegabytes = 16;  // a fresh table of this size for each position

// The node total at BenchDepth. A commit that changes it says why and carries "Bench: N".
constexpr uint64_t BenchSignature = 14873219;

// The node total at BenchDepth when the built-in network evaluates (Use NNUE): a new network, or
// a change of how the network is searched, changes it.
constexpr uint64_t NetworkBenchSignature = 14286313;

// The node total at BenchDepth under the strong personality (Personality strong: the tuned
// evaluation and the selective search): a change of either, or of the rules it switches on,
// changes it.
constexpr uint64_t StrongBenchSignature = 17405450;

// Openings, middlegames, endgames and tactics.
constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "rnbq1rk1/ppp1bppp/4pn2/3p2B1/2PP4/2N2N2/PP2PPPP/R2QKB1R w KQ - 6 6",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 3 8",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BP3/2NB1Q2/PPP2PPP/R4RK1 w - - 4 13",
    "3r1rk1/p4ppp/1pn1b3/2p1P3/2P5/1PN1B3/P4PPP/3R1RK1 b - - 2 18",
    "r2qr1k1/pp1b1ppp/2nbpn2/3p4/3P4/2PB1N2/PP1NQPPP/R1B2RK1 w - - 6 11",
    "rnbqkb1r/pppp1ppp/5n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP3PP/R1B2K1R b - - 0 12",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/8/2pP4/8/4K3/8 b - d3 0 1",
    "8/5pk1/6p1/8/5PP1/6K1/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/4KP2/8 w - - 0 1",
    "6k1/6p1/8/8/8/8/1R6/6K1 w - - 0 1",
    "8/3k4/8/8/8/2B5/3K1N2/8 w - - 0 1",
    "4r1k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/1Q3PPP/6K1 w - - 0 1",
    "5rk1/1b3ppp/8/2p5/2P5/5qP1/PP3P1P/3Q1RK1 b - - 0 1",
    "r2q1rk1/ppp2ppp/3bbn2/3p4/8/1B1P4/PPP2PPP/RNBQR1K1 w - - 0 1",
};
constexpr int BenchPositionCount = int(sizeof BenchPositions / sizeof BenchPositions[0]);

constexpr int MaxBenchDepth = 60;  // the most iterations a bench may be asked for

// Searches every bench position to depth iterations under the evaluation's tables eval (or the
// network, when one is given: its own signature, NetworkBenchSignature at BenchDepth) and the
// search rules given (none: the built-in ones; the strong personality's give
// StrongBenchSignature at BenchDepth, with its evaluation), each from
// a fresh table and history, with a worker and a 16 MB table of its own, no replies and no input
// heard, and calls report (when given, with context) after each. Returns the node total, or 0
// when a position is refused (which report is not told) or the memory cannot be had. Nothing of
// the engine's own search state is touched.
uint64_t runBench(const EvalTables& eval, const Network* network, int depth,
                  void (*report)(void* context, int index, uint64_t nodes, int score,
                                 const char* fen) = nullptr,
                  void* context = nullptr, const SearchRules* rules = nullptr);

// The bench as the bench tool, "ostrel bench" and the engine's "bench" command print it, each line
// (without its line end) to writeLine as it comes: one per position (its number, nodes, score from
// the side to move's view, FEN), an empty line, "Nodes searched: N" (the signature at BenchDepth)
// and "Nodes/second: N", the two lines testing frameworks read. Returns the node total; 0 when it
// could not run (nothing but the positions' lines is then written).
uint64_t writeBench(const EvalTables& eval, const Network* network, int depth,
                    void (*writeLine)(const char* line), const SearchRules* rules = nullptr);

// Reads a bench depth: a whole number from 1 to MaxBenchDepth. False (depth unchanged) for
// anything else.
bool readBenchDepth(const char* text, int& depth);
