// The second evaluation: an efficiently updatable neural network (docs/nnue.md). 768 inputs a
// side (a man of each colour and kind on each square, seen from that side), a feature transformer
// of `hidden` 16-bit sums a side (the accumulator), a clipped or squared clipped ReLU, and one
// output (or one of 8 chosen by the number of men). The search keeps an accumulator for each ply
// and moves it along with the men a move adds and takes away; a null move changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/move.h"
#include "board/position.h"

constexpr int NetworkInputs = 768;  // a side's features in each king bucket
constexpr int MaxKingBuckets = 4;
constexpr int MaxNetworkHidden = 1024;
constexpr int NetworkHiddenStep = 32;  // the width is a multiple of this, for the SIMD paths
constexpr int MaxNetworkBuckets = 8;
constexpr int NetworkQA = 255, NetworkQB = 64;
constexpr int NetworkHeaderBytes = 64;

enum class NetworkActivation : int { ClippedReLU = 1, SquaredClippedReLU = 2 };

// How a side's own king places its features (docs/nnue.md): not at all; the board mirrored left
// to right while that king stands on the e to h files; or mirrored so and in one of four sets of
// features by where the king stands.
enum class KingLayout : int { None = 0, Mirrored = 1, MirroredFourBuckets = 2 };

// The instruction sets the network's sums are computed with; every one gives the same integers.
enum class NetworkSimd : int { Portable, Sse2, Avx2, Simd128 };

// A network as the engine holds it: its shape and its weights, 64-byte aligned.
struct Network {
    int hidden;  // 0: none loaded
    int buckets;
    NetworkActivation activation;
    KingLayout layout;
    int kingBuckets;
    // For each side's view and the square of that side's king: where its features start (the
    // bucket's first row) and what turns a square into the one the view sees (an exclusive or).
    uint16_t featureBase[2][64];
    uint8_t squareFlip[2][64];
    int scale;  // centipawns per unit of the output
    NetworkSimd simd;
    uint64_t checksum;
    int16_t* ftWeights;   // [kingBuckets x NetworkInputs][hidden]: what each feature adds
    int16_t* ftBias;      // [hidden]
    int16_t* outWeights;  // [buckets][2 x hidden]: the side to move's half first
    int32_t outBias[MaxNetworkBuckets];
    void* block;  // the memory the weights live in
};

// The network in the bytes of a network file (docs/nnue.md), into net, which is freed of what
// it held before; the weights are copied. Null when it was taken, else why the bytes are no
// network this engine can use (net is then unchanged): too short, not a network, another version,
// architecture or size, payload of the wrong length, a wrong checksum, weights out of their range,
// no memory.
const char* loadNetwork(Network& net, const uint8_t* bytes, size_t size);

// The network compiled into the engine (networks/ in the source tree), as loadNetwork takes it.
const char* loadBuiltInNetwork(Network& net);

// The network in the plain file at path, as loadNetwork takes it; null, or why not (besides
// loadNetwork's reasons: no such file, it cannot be read, larger than any network).
const char* loadNetworkFile(Network& net, const char* path);

// Frees the network's weights; hidden becomes 0.
void releaseNetwork(Network& net);

// The instruction set loadNetwork chooses on this processor, and the choice itself (for tests,
// which compare every path this processor has with the portable one).
NetworkSimd bestNetworkSimd();
bool networkSimdAvailable(NetworkSimd simd);

// The men a move adds to the board and takes away (at most two each: a capture takes the victim
// and the mover from its square, castling moves two men), each as colour x 8 + kind in the high
// bits and the square in the low 6.
struct BoardChange {
    uint8_t added, removed;
    uint16_t adds[2], removes[2];
    uint8_t kings[2];  // the kings' squares after the move, which place each view's features
    uint8_t kingFrom;  // where the mover's king stood when the move moved it, else 64
};

// Whether change moved a king to where its side's view places the features otherwise (another
// bucket or the other half of the board): that view is then computed afresh, not updated.
bool kingLayoutChanged(const Network& net, const BoardChange& change, int mover);

// The change move made from the position before it, given child, the position it made (which
// tells the man that moved and the man it took). The null move changes nothing.
BoardChange boardChange(const Position& child, Move move);

// Both sides' sums: [0] white's view, [1] black's.
struct Accumulator {
    alignas(64) int16_t v[2][MaxNetworkHidden];
};

// The accumulator of pos computed from its men.
void refreshAccumulator(const Network& net, const Position& pos, Accumulator& acc);

// to = from with change applied: the rows of the men added, less those of the men removed. The
// change must not be one whose king crossed its layout (kingLayoutChanged).
void updateAccumulator(const Network& net, const Accumulator& from, Accumulator& to, const BoardChange& change);

// The network's evaluation in centipawns from the side to move's view, from the position's
// accumulator, as docs/nnue.md writes it in integers; men is the number of men on the board.
int networkEvaluation(const Network& net, const Accumulator& acc, int sideToMove, int men);

// The same with the instruction set given (which must be available), for the tests.
int networkEvaluation(const Network& net, const Accumulator& acc, int sideToMove, int men, NetworkSimd simd);
void updateAccumulator(const Network& net, const Accumulator& from, Accumulator& to, const BoardChange& change,
                       NetworkSimd simd);
