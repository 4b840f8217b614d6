// The network the trainer fits and the files it lives in (docs/nnue.md): a training record and
// the features it gives each side, the float network's parameters, their quantised form, the
// network file, and the integer evaluation the engine computes from that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nnue/kernels.h"
#include "nnue/record.h"

constexpr int Inputs = 768;  // a side's features in each king bucket
constexpr int MaxKingBuckets = 4;
constexpr int MaxMen = 32;
constexpr int MaxRows = MaxMen + 1;

constexpr int QA = 255, QB = 64, Scale = 400;
// The output weights' bound while training, so that a quantised weight fits in 8 bits.
constexpr float OutWeightLimit = 127.0f / QB;

// An empty string when r can be trained on, else what is wrong with it.
std::string recordFault(const TrainingRecord& r);

// The rows a position adds to each side's accumulator: the bias row first, then its men's
// features from the lowest square up; view 0 is the side to move's, view 1 the other side's.
// The transformer's bias sits in the float parameters as one more row of the feature table (the
// row after the features'), a feature that every position has: the forward and backward passes
// need no case of their own.
struct Features {
    uint16_t rows[2][MaxRows];
    int count;   // rows in each view
    int bucket;  // the output bucket
};

// How a side's own king places its features (docs/nnue.md): 0 not at all, 1 the board mirrored
// left to right while that king is on the e to h files, 2 mirrored so and in one of four king
// buckets.
enum KingLayout : int { NoKingLayout = 0, Mirrored = 1, MirroredFourBuckets = 2 };

struct Shape {
    int hidden = 256;
    int buckets = 1;
    Activation activation = SCReLU;
    KingLayout kings = NoKingLayout;
};

// The features a side has: 768 for each king bucket; the bias row is the one after them.
inline int inputsOf(const Shape& shape) {
    return Inputs * (shape.kings == MirroredFourBuckets ? MaxKingBuckets : 1);
}

// The feature of a man of colour c (0 white) and kind k (1 pawn ... 6 king) on square s, seen
// from perspective p whose own king is on king.
int featureIndex(KingLayout layout, int p, int c, int k, int s, int king);

void extractFeatures(const TrainingRecord& r, const Shape& shape, Features& f);

// Where each block of the float parameters sits in one flat array of floats (every block starts
// on a multiple of Lanes).
struct Layout {
    size_t table;       // (inputs + 1) x hidden: a row for each feature, then the bias row
    size_t outWeights;  // buckets x 2 x hidden: the side to move's half first
    size_t outBias;     // buckets
    size_t total;
};
Layout layoutOf(const Shape& shape);

// The float weights as the network file holds them: each rounded to its block's grid (1/QA in the
// transformer, 1/QB for the output weights, 1/(QA x QB) for the output bias), as quantise rounds
// them, for the elements [begin, end) of the flat parameters.
void roundToGrid(const Shape& shape, const float* params, float* rounded, size_t begin, size_t end);

// The float network's output for f, from the side to move's view (centipawns / Scale), as the
// training passes compute it; acc receives both accumulators, the side to move's first (2 x hidden
// floats).
float networkOutput(const Shape& shape, const float* params, const Features& f, const Kernels& k, float* acc);

// The network as the engine holds it.
struct Quantised {
    Shape shape;
    std::vector<int16_t> ftWeights;   // inputs x hidden
    std::vector<int16_t> ftBias;      // hidden
    std::vector<int16_t> outWeights;  // buckets x 2 x hidden
    std::vector<int32_t> outBias;     // buckets
};

Quantised quantise(const Shape& shape, const float* params);

uint64_t fnv1a(const uint8_t* bytes, size_t count);

// The network file's bytes: header, then payload.
std::string encodeNetwork(const Quantised& net);

// Reads a network file's bytes into net; false, with why set, for anything that is not a whole,
// sound network of this format.
bool decodeNetwork(const std::string& bytes, Quantised& net, std::string& why);

// The evaluation docs/nnue.md defines in integers, in centipawns from the side to move's view.
// overflow is set when a 32-bit sum wrapped, as it would in the engine.
int integerEvaluation(const Quantised& net, const Features& f, bool& overflow);

// Reads a FEN's board and side to move into a record (score, result and game 0); false for a
// board that does not read or has more than MaxMen men.
bool recordFromFen(const std::string& fen, TrainingRecord& r);
