/*
 * Four loops carry a training step across the hidden width: accumulate sums the listed table rows,
 * activateDot reduces the sum to one number, backward turns the output's gradient into gradients
 * for the weights and the accumulator, and scatter adds the latter to the rows that were summed.
 * kernelsFor hands out one set of the four after asking the processor what it can run. The loops
 * keep no state between calls, and the vector ones rely unchecked on hidden being a multiple of
 * Lanes. A change to the arithmetic of one path has to be made in all three, or their bits part.
 */
#include "nnue/kernels.h"

#include <cstring>

// The clamp is written as the processors' max and min are defined (the second operand unless the
// first is strictly greater, or strictly smaller), so that a negative zero comes out as SIMD's.
namespace {

// A NaN fails the first comparison and comes out as 0, which is also what the vector forms give.
inline float clampUnit(float x) {
    const float c = x > 0.0f ? x : 0.0f;
    return c < 1.0f ? c : 1.0f;
}

// lanes[l] + lanes[l + 8], then + 4, + 2, + 1: the fold every path ends its dot products with.
inline float fold(float* lanes) {
    // With lane l holding the value l, width 8 leaves 8, 10, ... 22, width 4 leaves 24, 28, 32,
    // 36, width 2 leaves 56, 64, and width 1 leaves 120. Another order of adding could round
    // differently.
    for (int width = Lanes / 2; width >= 1; width /= 2)
        for (int l = 0; l < width; l++) lanes[l] = lanes[l] + lanes[l + width];
    return lanes[0];
}

// The first row is copied rather than added, so acc needs no clearing beforehand and count has to
// be at least 1.
void accumulatePlain(float* acc, const float* table, const uint16_t* rows, int count, int hidden) {
    std::memcpy(acc, table + size_t(rows[0]) * hidden, sizeof(float) * hidden);
    for (int r = 1; r < count; r++) {
        const float* row = table + size_t(rows[r]) * hidden;
        for (int i = 0; i < hidden; i++) acc[i] = acc[i] + row[i];
    }
}

float activateDotPlain(const float* acc, const float* weights, int hidden, Activation activation) {
    float lanes[Lanes] = {};
    // Sixteen elements are taken at a time, one for each lane, so a hidden width that is not a
    // multiple of 16 would read past both arrays.
    for (int i = 0; i < hidden; i += Lanes)
        for (int l = 0; l < Lanes; l++) {
            float v = clampUnit(acc[i + l]);
            // Squaring follows the clamp: an input of -3 gives 0, not 9.
            if (activation == SCReLU) v = v * v;
            lanes[l] = lanes[l] + v * weights[i + l];
        }
    return fold(lanes);
}

// weightGrad is added to, so it gathers over many calls, while accGrad is overwritten by each.
// With SCReLU, g 2, weight 3 and acc 0.5, weightGrad grows by 2 * 0.25 = 0.5 and accGrad becomes 6
// * 1 = 6. With acc 1.5 the activation is 1, so weightGrad still grows by 2 but accGrad is 0.
void backwardPlain(const float* acc, const float* weights, float g, float* weightGrad, float* accGrad,
                   int hidden, Activation activation) {
    for (int i = 0; i < hidden; i++) {
        const float a = acc[i];
        float v = clampUnit(a);
        if (activation == SCReLU) v = v * v;
        weightGrad[i] = weightGrad[i] + g * v;
        float d = g * weights[i];
        // The slope of a squared is 2a. It multiplies g * weight, already rounded, and the vector
        // paths group the factors the same way to round alike.
        if (activation == SCReLU) d = d * (a + a);
        accGrad[i] = a > 0.0f && a < 1.0f ? d : 0.0f;
    }
}

// The reverse of accumulate: each summed row had a share of 1 in acc, so each receives the whole
// of accGrad. A row listed twice receives it twice.
void scatterPlain(float* tableGrad, const float* accGrad, const uint16_t* rows, int count, int hidden) {
    for (int r = 0; r < count; r++) {
        float* row = tableGrad + size_t(rows[r]) * hidden;
        for (int i = 0; i < hidden; i++) row[i] = row[i] + accGrad[i];
    }
}

}  // namespace

// The header's extern declaration, seen first, gives this const object external linkage; a
// namespace-scope const would otherwise be local to its file.
const Kernels PlainKernels = {"plain", accumulatePlain, activateDotPlain, backwardPlain, scatterPlain};

#if defined(__x86_64__) || defined(__i386__)
// g++ 12 takes the self-initialisation inside _mm512_undefined_ps for a use of an uninitialised
// value (the warning points into its own header, so it is silenced from the include on).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace {

// ---- AVX2: eight floats a register; the dot products keep lanes 0-7 and 8-15 in two registers.

#define OSTREL_AVX2 __attribute__((target("avx2")))

// Eight registers of a row at a time stay in registers across the whole list of rows.
constexpr int Avx2Block = 8;

// Walks the hidden width in blocks of 64 floats and runs through all rows for each block, so that
// acc is written once a block instead of once a row. Each element still starts from the first row
// and adds the others in list order, which is what keeps the sum bit for bit that of the plain
// loop.
OSTREL_AVX2 void accumulateAvx2(float* acc, const float* table, const uint16_t* rows, int count, int hidden) {
    int i = 0;
    for (; i + Avx2Block * 8 <= hidden; i += Avx2Block * 8) {
        __m256 sum[Avx2Block];
        const float* first = table + size_t(rows[0]) * hidden + i;
        for (int k = 0; k < Avx2Block; k++) sum[k] = _mm256_loadu_ps(first + 8 * k);
        for (int r = 1; r < count; r++) {
            const float* row = table + size_t(rows[r]) * hidden + i;
            for (int k = 0; k < Avx2Block; k++) sum[k] = _mm256_add_ps(sum[k], _mm256_loadu_ps(row + 8 * k));
        }
        for (int k = 0; k < Avx2Block; k++) _mm256_storeu_ps(acc + i + 8 * k, sum[k]);
    }
    // What the blocks leave over, eight floats at a time: a width of 272 takes four blocks of 64
    // and two steps here.
    for (; i < hidden; i += 8) {
        __m256 sum = _mm256_loadu_ps(table + size_t(rows[0]) * hidden + i);
        for (int r = 1; r < count; r++)
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(table + size_t(rows[r]) * hidden + i));
        _mm256_storeu_ps(acc + i, sum);
    }
}

OSTREL_AVX2 inline __m256 activateAvx2(__m256 a, Activation activation) {
    // The operand order matters: max and min return their second operand for equal zeros and for
    // NaN, so the constants stand second to agree with clampUnit.
    __m256 v = _mm256_min_ps(_mm256_max_ps(a, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return activation == SCReLU ? _mm256_mul_ps(v, v) : v;
}

// The fold of lanes 0-7 in low and 8-15 in high.
OSTREL_AVX2 inline float foldAvx2(__m256 low, __m256 high) {
    // The width 8 step of fold, lanes l and l + 8; the next three lines are widths 4, 2 and 1.
    const __m256 eight = _mm256_add_ps(low, high);
    const __m128 four = _mm_add_ps(_mm256_castps256_ps128(eight), _mm256_extractf128_ps(eight, 1));
    // movehl brings elements 2 and 3 down onto 0 and 1. The upper two sums are of no further use.
    const __m128 two = _mm_add_ps(four, _mm_movehl_ps(four, four));
    const __m128 one = _mm_add_ss(two, _mm_shuffle_ps(two, two, 1));
    return _mm_cvtss_f32(one);
}

OSTREL_AVX2 float activateDotAvx2(const float* acc, const float* weights, int hidden, Activation activation) {
    // low holds lanes 0 to 7 and high 8 to 15 throughout. Adding them together any earlier than
    // the fold would change the rounding.
    __m256 low = _mm256_setzero_ps(), high = _mm256_setzero_ps();
    for (int i = 0; i < hidden; i += Lanes) {
        low = _mm256_add_ps(low, _mm256_mul_ps(activateAvx2(_mm256_loadu_ps(acc + i), activation),
                                               _mm256_loadu_ps(weights + i)));
        high = _mm256_add_ps(high, _mm256_mul_ps(activateAvx2(_mm256_loadu_ps(acc + i + 8), activation),
                                                 _mm256_loadu_ps(weights + i + 8)));
    }
    return foldAvx2(low, high);
}

OSTREL_AVX2 void backwardAvx2(const float* acc, const float* weights, float g, float* weightGrad,
                              float* accGrad, int hidden, Activation activation) {
    const __m256 gg = _mm256_set1_ps(g), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    for (int i = 0; i < hidden; i += 8) {
        const __m256 a = _mm256_loadu_ps(acc + i);
        const __m256 v = activateAvx2(a, activation);
        _mm256_storeu_ps(weightGrad + i, _mm256_add_ps(_mm256_loadu_ps(weightGrad + i), _mm256_mul_ps(gg, v)));
        __m256 d = _mm256_mul_ps(gg, _mm256_loadu_ps(weights + i));
        if (activation == SCReLU) d = _mm256_mul_ps(d, _mm256_add_ps(a, a));
        // Both comparisons are strict and false for NaN, as in the plain loop; each gives all ones
        // or all zeros per element.
        const __m256 inside =
            _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_GT_OQ), _mm256_cmp_ps(a, one, _CMP_LT_OQ));
        // The and keeps d where the mask is all ones and leaves a positive zero elsewhere, the
        // 0.0f of the plain loop.
        _mm256_storeu_ps(accGrad + i, _mm256_and_ps(d, inside));
    }
}

// The block's gradient is loaded once and added to every listed row.
OSTREL_AVX2 void scatterAvx2(float* tableGrad, const float* accGrad, const uint16_t* rows, int count,
                             int hidden) {
    int i = 0;
    for (; i + Avx2Block * 8 <= hidden; i += Avx2Block * 8) {
        __m256 grad[Avx2Block];
        for (int k = 0; k < Avx2Block; k++) grad[k] = _mm256_loadu_ps(accGrad + i + 8 * k);
        // Each row is stored before the next is loaded, so a row listed twice takes both
        // additions.
        for (int r = 0; r < count; r++) {
            float* row = tableGrad + size_t(rows[r]) * hidden + i;
            for (int k = 0; k < Avx2Block; k++)
                _mm256_storeu_ps(row + 8 * k, _mm256_add_ps(_mm256_loadu_ps(row + 8 * k), grad[k]));
        }
    }
    for (; i < hidden; i += 8) {
        const __m256 grad = _mm256_loadu_ps(accGrad + i);
        for (int r = 0; r < count; r++) {
            float* row = tableGrad + size_t(rows[r]) * hidden + i;
            _mm256_storeu_ps(row, _mm256_add_ps(_mm256_loadu_ps(row), grad));
        }
    }
}

// ---- AVX-512: sixteen floats a register, the dot products' lanes in one.

#define OSTREL_AVX512 __attribute__((target("avx512f")))

// With sixteen floats a register a block covers 128 floats: a width of 272 takes two blocks and
// one step of the loop that follows them.
constexpr int Avx512Block = 8;

// The same walk as accumulateAvx2 with registers twice as wide. Only the grouping of elements
// differs, never the order in which one element's rows are added.
OSTREL_AVX512 void accumulateAvx512(float* acc, const float* table, const uint16_t* rows, int count,
                                    int hidden) {
    int i = 0;
    for (; i + Avx512Block * 16 <= hidden; i += Avx512Block * 16) {
        __m512 sum[Avx512Block];
        const float* first = table + size_t(rows[0]) * hidden + i;
        for (int k = 0; k < Avx512Block; k++) sum[k] = _mm512_loadu_ps(first + 16 * k);
        for (int r = 1; r < count; r++) {
            const float* row = table + size_t(rows[r]) * hidden + i;
            for (int k = 0; k < Avx512Block; k++) sum[k] = _mm512_add_ps(sum[k], _mm512_loadu_ps(row + 16 * k));
        }
        for (int k = 0; k < Avx512Block; k++) _mm512_storeu_ps(acc + i + 16 * k, sum[k]);
    }
    for (; i < hidden; i += 16) {
        __m512 sum = _mm512_loadu_ps(table + size_t(rows[0]) * hidden + i);
        for (int r = 1; r < count; r++)
            sum = _mm512_add_ps(sum, _mm512_loadu_ps(table + size_t(rows[r]) * hidden + i));
        _mm512_storeu_ps(acc + i, sum);
    }
}

OSTREL_AVX512 inline __m512 activateAvx512(__m512 a, Activation activation) {
    // The constants stand second here too, for the same results on zeros and NaN.
    __m512 v = _mm512_min_ps(_mm512_max_ps(a, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
    return activation == SCReLU ? _mm512_mul_ps(v, v) : v;
}

// One register holds all sixteen lanes, element i + l falling into lane l, so the partial sums
// equal those of the plain loop before the fold begins.
OSTREL_AVX512 float activateDotAvx512(const float* acc, const float* weights, int hidden,
                                      Activation activation) {
    __m512 sum = _mm512_setzero_ps();
    for (int i = 0; i < hidden; i += Lanes)
        sum = _mm512_add_ps(sum, _mm512_mul_ps(activateAvx512(_mm512_loadu_ps(acc + i), activation),
                                               _mm512_loadu_ps(weights + i)));
    const __m256 low = _mm512_castps512_ps256(sum);
    // The upper half is taken as four doubles because the extract of eight floats belongs to
    // AVX-512DQ, while this function is built for AVX-512F alone. The casts change no bits.
    const __m256 high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(sum), 1));
    // From here on the steps are those of foldAvx2, in the same order.
    const __m256 eight = _mm256_add_ps(low, high);
    const __m128 four = _mm_add_ps(_mm256_castps256_ps128(eight), _mm256_extractf128_ps(eight, 1));
    const __m128 two = _mm_add_ps(four, _mm_movehl_ps(four, four));
    return _mm_cvtss_f32(_mm_add_ss(two, _mm_shuffle_ps(two, two, 1)));
}

OSTREL_AVX512 void backwardAvx512(const float* acc, const float* weights, float g, float* weightGrad,
                                  float* accGrad, int hidden, Activation activation) {
    const __m512 gg = _mm512_set1_ps(g), zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    for (int i = 0; i < hidden; i += 16) {
        const __m512 a = _mm512_loadu_ps(acc + i);
        const __m512 v = activateAvx512(a, activation);
        _mm512_storeu_ps(weightGrad + i, _mm512_add_ps(_mm512_loadu_ps(weightGrad + i), _mm512_mul_ps(gg, v)));
        __m512 d = _mm512_mul_ps(gg, _mm512_loadu_ps(weights + i));
        if (activation == SCReLU) d = _mm512_mul_ps(d, _mm512_add_ps(a, a));
        // One bit an element, set strictly inside 0 to 1; the masked move below writes zero where
        // it is clear.
        const __mmask16 inside =
            _mm512_cmp_ps_mask(a, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(a, one, _CMP_LT_OQ);
        _mm512_storeu_ps(accGrad + i, _mm512_maskz_mov_ps(inside, d));
    }
}

// Loads and stores go row by row as in scatterAvx2, so repeated rows add up here as well.
OSTREL_AVX512 void scatterAvx512(float* tableGrad, const float* accGrad, const uint16_t* rows, int count,
                                 int hidden) {
    int i = 0;
    for (; i + Avx512Block * 16 <= hidden; i += Avx512Block * 16) {
        __m512 grad[Avx512Block];
        for (int k = 0; k < Avx512Block; k++) grad[k] = _mm512_loadu_ps(accGrad + i + 16 * k);
        for (int r = 0; r < count; r++) {
            float* row = tableGrad + size_t(rows[r]) * hidden + i;
            for (int k = 0; k < Avx512Block; k++)
                _mm512_storeu_ps(row + 16 * k, _mm512_add_ps(_mm512_loadu_ps(row + 16 * k), grad[k]));
        }
    }
    for (; i < hidden; i += 16) {
        const __m512 grad = _mm512_loadu_ps(accGrad + i);
        for (int r = 0; r < count; r++) {
            float* row = tableGrad + size_t(rows[r]) * hidden + i;
            _mm512_storeu_ps(row, _mm512_add_ps(_mm512_loadu_ps(row), grad));
        }
    }
}

// These two tables are local to the file and reached only through kernelsFor, which keeps their
// instructions from a processor that lacks them.
const Kernels Avx2Kernels = {"avx2", accumulateAvx2, activateDotAvx2, backwardAvx2, scatterAvx2};
const Kernels Avx512Kernels = {"avx512", accumulateAvx512, activateDotAvx512, backwardAvx512, scatterAvx512};

}  // namespace

// The target attributes compile the vector loops whatever the build's own processor flags, so the
// check has to happen here at run time. A path asked for by name is never replaced by a slower
// one: the caller gets null and has to test for it. Only "auto" falls back, and it never gives
// null.
const Kernels* kernelsFor(const char* name) {
    const bool avx512 = __builtin_cpu_supports("avx512f"), avx2 = __builtin_cpu_supports("avx2");
    if (!std::strcmp(name, "auto")) return avx512 ? &Avx512Kernels : avx2 ? &Avx2Kernels : &PlainKernels;
    if (!std::strcmp(name, "avx512")) return avx512 ? &Avx512Kernels : nullptr;
    if (!std::strcmp(name, "avx2")) return avx2 ? &Avx2Kernels : nullptr;
    return std::strcmp(name, "plain") ? nullptr : &PlainKernels;
}

#else

// On other processors "auto" means the plain loops, and the vector names give null like unknown
// ones.
const Kernels* kernelsFor(const char* name) {
    return !std::strcmp(name, "auto") || !std::strcmp(name, "plain") ? &PlainKernels : nullptr;
}

#endif
