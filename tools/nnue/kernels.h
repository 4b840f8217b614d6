// The trainer's inner loops over the hidden width, in three builds of one arithmetic: AVX-512,
// AVX2 and plain C++. Every path does the same float operations in the same order on every
// element, and the dot products keep Lanes partial sums (lane l takes the elements whose index is
// l modulo Lanes) folded in one fixed tree, so that the paths give the same bits and a network
// trained on one machine is the network trained on another. Nothing here fuses a multiply into
// an add, for the same reason (the trainer is built with -ffp-contract=off).
#pragma once

#include <cstdint>

// The partial sums of a dot product, and what every hidden width is a multiple of.
constexpr int Lanes = 16;

enum Activation : int { CReLU = 1, SCReLU = 2 };

struct Kernels {
    const char* name;
    // acc = rows[0] + rows[1] + ..., each row of table hidden floats wide, summed in list order.
    void (*accumulate)(float* acc, const float* table, const uint16_t* rows, int count, int hidden);
    // The dot product of the activated accumulator with weights.
    float (*activateDot)(const float* acc, const float* weights, int hidden, Activation activation);
    // For the output's gradient g: weightGrad += g * activated acc, and accGrad = g * weights
    // times the activation's slope at acc (0 outside the open interval 0 to 1).
    void (*backward)(const float* acc, const float* weights, float g, float* weightGrad, float* accGrad,
                     int hidden, Activation activation);
    // Adds accGrad to each listed row of tableGrad, in list order.
    void (*scatter)(float* tableGrad, const float* accGrad, const uint16_t* rows, int count, int hidden);
};

extern const Kernels PlainKernels;

// The path named "avx512", "avx2" or "plain", or for "auto" the fastest this processor runs; null
// for a name that is unknown or that this processor cannot run.
const Kernels* kernelsFor(const char* name);
