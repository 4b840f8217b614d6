/*
 * Reads a quantised chess evaluation network from bytes and turns positions into scores with it.
 * Loading checks the header, sizes and checksum, copies the weights into one aligned block and
 * tabulates how each king square places the features. A refresh then sums the weight rows of all
 * men once per side's view, a board change lists the few rows a move touches, and an update
 * applies them to the previous sums. The final step clips both views, weighs them and scales the
 * result. An update holds for the mover's view only while its king keeps the same bucket and
 * mirroring; otherwise that view needs a refresh.
 */
#include "eval/network.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "board/bits.h"
#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREL_X86 1
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

extern const unsigned char BuiltInNetworkBytes[];
extern const size_t BuiltInNetworkSize;

namespace {

// ---- The file

uint32_t readU32(const uint8_t* p) {
    // Built byte by byte, so neither the host's byte order nor the pointer's alignment matters:
    // the bytes 01 02 00 00 give 513. The casts come before the shifts so that a high top byte
    // cannot overflow a signed int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t readU64(const uint8_t* p) { return uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32; }
int16_t readI16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// 64-bit FNV-1a: the xor comes before the multiplication, which wraps modulo 2^64. Swapping the
// two steps would give another hash and reject every file.
uint64_t fnv1a(const uint8_t* bytes, size_t size) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (size_t i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 0x100000001B3ULL;
    return hash;
}

// The weights' block: the three int16 arrays one after another, each on a cache line.
size_t alignedCount(size_t count) { return (count + 31) & ~size_t(31); }

// ---- The sums, in every instruction set. Each keeps 16-bit lanes wrapping as the hardware's
// do, and 32-bit sums wrapping, so that all of them give the same integers.

inline int16_t wrapAdd(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) + uint16_t(b))); }
inline int16_t wrapSub(int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); }
// Returns 32 bits so that the products in dotPortable are not cut to 16.
inline int32_t clip(int16_t a) { return a < 0 ? 0 : a > NetworkQA ? NetworkQA : a; }

// out = in + the rows of adds - the rows of removes, over h lanes.
void addRowsPortable(int16_t* out, const int16_t* in, const int16_t* const* adds, int added,
                     const int16_t* const* removes, int removed, int h) {
    // Each lane of in is read before the same lane of out is written, so out may be in itself, as
    // refreshAccumulator passes it. Wrapping makes the order of rows irrelevant: 32767 + 1 - 1
    // passes through -32768 and comes back to 32767.
    for (int i = 0; i < h; i++) {
        int16_t v = in[i];
        for (int k = 0; k < added; k++) v = wrapAdd(v, adds[k][i]);
        for (int k = 0; k < removed; k++) v = wrapSub(v, removes[k][i]);
        out[i] = v;
    }
}

// The sum of clip(acc) x clip(acc) x w (squared) or clip(acc) x w over h lanes, 32 bits wrapping.
uint32_t dotPortable(const int16_t* acc, const int16_t* w, int h, bool squared) {
    // Unsigned, because a signed sum that overflowed would be undefined, while this one wraps as
    // the vector lanes do.
    uint32_t sum = 0;
    for (int i = 0; i < h; i++) {
        const int32_t v = clip(acc[i]);
        sum += uint32_t(squared ? v * v * w[i] : v * w[i]);
    }
    return sum;
}

#if defined(OSTREL_X86)
// Takes eight lanes a step with no tail loop, so h must be a multiple of 8. The loads and stores
// are the aligned kind: every pointer must stand on a 16-byte boundary or the instruction faults.
void addRowsSse2(int16_t* out, const int16_t* in, const int16_t* const* adds, int added,
                 const int16_t* const* removes, int removed, int h) {
    for (int i = 0; i < h; i += 8) {
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(in + i));
        for (int k = 0; k < added; k++)
            v = _mm_add_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(adds[k] + i)));
        for (int k = 0; k < removed; k++)
            v = _mm_sub_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(removes[k] + i)));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
}

// Clamps with max then min, and multiplies v by w before multiplying by v again, because madd
// takes 16-bit factors. With a weight of 127 that first product fits for v up to 258 (258 x 127 =
// 32766). Madd also adds neighbouring products into 32-bit lanes.
uint32_t dotSse2(const int16_t* acc, const int16_t* w, int h, bool squared) {
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(NetworkQA);
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < h; i += 8) {
        const __m128i v =
            _mm_min_epi16(_mm_max_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(acc + i)), zero), top);
        const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(w + i));
        // v x w fits 16 bits (the loader holds the weights to +-127 for the squared kind).
        sum = _mm_add_epi32(sum, squared ? _mm_madd_epi16(_mm_mullo_epi16(v, weights), v)
                                         : _mm_madd_epi16(v, weights));
    }
    // Folds four lanes into one: the first shuffle swaps the 64-bit halves, so lane 0 holds a + c,
    // and the second swaps neighbours, so it holds a + b + c + d.
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return uint32_t(_mm_cvtsi128_si32(sum));
}

// The target attribute lets this one function use AVX2 in a build for plainer processors, so it
// may run only where networkSimdAvailable said yes. It needs h to be a multiple of 16 and pointers
// on 32-byte boundaries.
__attribute__((target("avx2"))) void addRowsAvx2(int16_t* out, const int16_t* in, const int16_t* const* adds,
                                                 int added, const int16_t* const* removes, int removed, int h) {
    for (int i = 0; i < h; i += 16) {
        __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + i));
        for (int k = 0; k < added; k++)
            v = _mm256_add_epi16(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(adds[k] + i)));
        for (int k = 0; k < removed; k++)
            v = _mm256_sub_epi16(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(removes[k] + i)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
}

__attribute__((target("avx2"))) uint32_t dotAvx2(const int16_t* acc, const int16_t* w, int h, bool squared) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(NetworkQA);
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < h; i += 16) {
        const __m256i v = _mm256_min_epi16(
            _mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i)), zero), top);
        const __m256i weights = _mm256_load_si256(reinterpret_cast<const __m256i*>(w + i));
        sum = _mm256_add_epi32(sum, squared ? _mm256_madd_epi16(_mm256_mullo_epi16(v, weights), v)
                                            : _mm256_madd_epi16(v, weights));
    }
    // Adds the upper 128 bits to the lower, then folds four lanes as dotSse2 does. Which lane a
    // product landed in does not matter, since all are summed.
    __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
    half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
    return uint32_t(_mm_cvtsi128_si32(half));
}
#endif

#if defined(__wasm_simd128__)
// Here too h must be a multiple of 8, but WebAssembly loads accept any alignment.
void addRowsSimd128(int16_t* out, const int16_t* in, const int16_t* const* adds, int added,
                    const int16_t* const* removes, int removed, int h) {
    for (int i = 0; i < h; i += 8) {
        v128_t v = wasm_v128_load(in + i);
        for (int k = 0; k < added; k++) v = wasm_i16x8_add(v, wasm_v128_load(adds[k] + i));
        for (int k = 0; k < removed; k++) v = wasm_i16x8_sub(v, wasm_v128_load(removes[k] + i));
        wasm_v128_store(out + i, v);
    }
}

uint32_t dotSimd128(const int16_t* acc, const int16_t* w, int h, bool squared) {
    const v128_t zero = wasm_i16x8_splat(0), top = wasm_i16x8_splat(NetworkQA);
    v128_t sum = wasm_i32x4_splat(0);
    for (int i = 0; i < h; i += 8) {
        const v128_t v = wasm_i16x8_min(wasm_i16x8_max(wasm_v128_load(acc + i), zero), top);
        const v128_t weights = wasm_v128_load(w + i);
        sum = wasm_i32x4_add(sum, squared ? wasm_i32x4_dot_i16x8(wasm_i16x8_mul(v, weights), v)
                                          : wasm_i32x4_dot_i16x8(v, weights));
    }
    // The lanes are added as unsigned numbers so that this last sum wraps as well.
    return uint32_t(wasm_i32x4_extract_lane(sum, 0)) + uint32_t(wasm_i32x4_extract_lane(sum, 1))
         + uint32_t(wasm_i32x4_extract_lane(sum, 2)) + uint32_t(wasm_i32x4_extract_lane(sum, 3));
}
#endif

void addRows(NetworkSimd simd, int16_t* out, const int16_t* in, const int16_t* const* adds, int added,
             const int16_t* const* removes, int removed, int h) {
    switch (simd) {
#if defined(OSTREL_X86)
    case NetworkSimd::Avx2: addRowsAvx2(out, in, adds, added, removes, removed, h); return;
    case NetworkSimd::Sse2: addRowsSse2(out, in, adds, added, removes, removed, h); return;
#endif
#if defined(__wasm_simd128__)
    case NetworkSimd::Simd128: addRowsSimd128(out, in, adds, added, removes, removed, h); return;
#endif
    // A kind that this build has no code for lands here and still gets the same integers, only
    // slower. Avx2 is not checked again here: the caller must know that the processor has it.
    default: addRowsPortable(out, in, adds, added, removes, removed, h); return;
    }
}

uint32_t dot(NetworkSimd simd, const int16_t* acc, const int16_t* w, int h, bool squared) {
    switch (simd) {
#if defined(OSTREL_X86)
    case NetworkSimd::Avx2: return dotAvx2(acc, w, h, squared);
    case NetworkSimd::Sse2: return dotSse2(acc, w, h, squared);
#endif
#if defined(__wasm_simd128__)
    case NetworkSimd::Simd128: return dotSimd128(acc, w, h, squared);
#endif
    default: return dotPortable(acc, w, h, squared);
    }
}

// The feature of man (colour x 8 + kind) on square seen from perspective, whose king is on king.
inline int feature(const Network& net, int perspective, int man, int square, int king) {
    // The index counts bucket, then own or enemy men (384 = 6 kinds x 64 squares), then kind, then
    // square. With base and flip 0, an own man of kind 2 on square 18 is 64 + 18 = 82, and an
    // enemy one 466.
    const int colour = man >> 3, kind = man & 7;
    return net.featureBase[perspective][king] + (colour == perspective ? 0 : 384) + (kind - 1) * 64
         + (square ^ net.squareFlip[perspective][king]);
}

// The king bucket and the mirroring of a view whose king is on king, as layout places them.
void placeKing(KingLayout layout, int perspective, int king, int& bucket, bool& mirrored) {
    // Black's king is seen upside down, so each side's own first rank is rank 0. A black king on
    // g8 (62) becomes 6, is mirrored to 1 and, with four buckets, falls in bucket 0; a white king
    // on e1 (4) is mirrored to 3 and falls in bucket 1.
    int seen = perspective == White ? king : king ^ 56;
    mirrored = layout != KingLayout::None && (seen & 7) >= 4;
    if (mirrored) seen ^= 7;
    const int rank = seen >> 3, file = seen & 7;
    bucket = layout != KingLayout::MirroredFourBuckets ? 0
           : rank == 0                                 ? (file <= 2 ? 0 : 1)
           : rank == 1                                 ? 2
                                                       : 3;
}

// Six low bits for the square and the man above them; updateAccumulator unpacks with >> 6 and &
// 63. Colour 1, kind 6 on square 60 gives 14 x 64 + 60 = 956.
inline uint16_t manOn(int colour, int kind, int square) { return uint16_t((colour * 8 + kind) << 6 | square); }

}  // namespace

bool networkSimdAvailable(NetworkSimd simd) {
    switch (simd) {
    case NetworkSimd::Portable: return true;
#if defined(OSTREL_X86)
    case NetworkSimd::Sse2: return true;
    // Asked at run time, since the AVX2 functions are compiled in whatever processor the program
    // later meets.
    case NetworkSimd::Avx2: return __builtin_cpu_supports("avx2");
#endif
#if defined(__wasm_simd128__)
    case NetworkSimd::Simd128: return true;
#endif
    default: return false;
    }
}

NetworkSimd bestNetworkSimd() {
    // Widest first; kinds foreign to this build report unavailable and are passed over.
    for (NetworkSimd simd : {NetworkSimd::Avx2, NetworkSimd::Simd128, NetworkSimd::Sse2})
        if (networkSimdAvailable(simd)) return simd;
    return NetworkSimd::Portable;
}

// The three weight pointers point into block, so this one release ends them all, and the reset
// leaves none dangling. As loadNetwork calls this on its target, net must be initialised before
// its first load.
void releaseNetwork(Network& net) {
    releaseAligned(net.block);
    net = {};
}

// Returns null on success, else the reason as text. net stays untouched until every check has
// passed, so a failed load leaves an earlier network working. Everything needed is copied, so the
// caller may free bytes afterwards.
const char* loadNetwork(Network& net, const uint8_t* bytes, size_t size) {
    if (size < size_t(NetworkHeaderBytes)) return "shorter than a network's header";
    if (std::memcmp(bytes, "OSTRELNN", 8) != 0) return "not a network file (no OSTRELNN at its start)";
    if (readU32(bytes + 8) != 1) return "a network of another format version";
    const uint32_t inputs = readU32(bytes + 12), hidden = readU32(bytes + 16), buckets = readU32(bytes + 20);
    const uint32_t activation = readU32(bytes + 24), qa = readU32(bytes + 28), qb = readU32(bytes + 32);
    const uint32_t scale = readU32(bytes + 36), payload = readU32(bytes + 40), layout = readU32(bytes + 44);
    // Bounded here because the number is later cast straight to KingLayout.
    if (layout > 2) return "a network of another architecture (its king layout)";
    const int kingBuckets = layout == 2 ? MaxKingBuckets : 1;
    // The input count must match the layout's buckets, or feature could index rows beyond the
    // weights.
    if (inputs != uint32_t(NetworkInputs * kingBuckets))
        return "a network of another architecture (its inputs)";
    // The vector loops handle no remainder, and rows lie hidden entries apart, so both their
    // coverage and each row's alignment depend on this width.
    if (hidden < uint32_t(NetworkHiddenStep) || hidden > uint32_t(MaxNetworkHidden)
        || hidden % NetworkHiddenStep)
        return "a network of another size (its width)";
    if (buckets != 1 && buckets != uint32_t(MaxNetworkBuckets))
        return "a network of another architecture (its outputs)";
    if (activation != 1 && activation != 2) return "a network of another architecture (its activation)";
    if (qa != uint32_t(NetworkQA) || qb != uint32_t(NetworkQB) || scale == 0 || scale > 10000)
        return "a network of another architecture (its quantisation)";
    // Two bytes for each int16 and four for each output bias: 768 inputs, width 32 and one bucket
    // would need 2 x (24576 + 32 + 64) + 4 = 49348 bytes.
    const size_t ftCount = size_t(inputs) * hidden, outCount = size_t(buckets) * 2 * hidden;
    const size_t expected = 2 * (ftCount + hidden + outCount) + 4 * size_t(buckets);
    // Both the stated and the real length must match, so the reads below stay inside bytes and
    // trailing data is refused. The subtraction cannot wrap, as size was checked against the
    // header first.
    if (payload != expected || size - NetworkHeaderBytes != expected) return "a network of the wrong length";
    const uint8_t* data = bytes + NetworkHeaderBytes;
    // The checksum covers the payload only; the header's fields are held by the checks above.
    if (fnv1a(data, expected) != readU64(bytes + 48)) return "a network whose checksum is wrong";

    const bool squared = activation == 2;
    // Rounded up to 32 entries (64 bytes), so the array that follows starts on a cache line again:
    // 40 entries take the room of 64.
    const size_t ftRoom = alignedCount(ftCount), biasRoom = alignedCount(hidden),
                 outRoom = alignedCount(outCount);
    void* block = allocateAligned(64, 2 * (ftRoom + biasRoom + outRoom));
    if (!block) return "no memory for the network";
    int16_t* const ft = static_cast<int16_t*>(block);
    int16_t* const bias = ft + ftRoom;
    int16_t* const out = bias + biasRoom;
    for (size_t i = 0; i < ftCount; i++) ft[i] = readI16(data + 2 * i);
    data += 2 * ftCount;
    for (size_t i = 0; i < hidden; i++) bias[i] = readI16(data + 2 * i);
    data += 2 * size_t(hidden);
    for (size_t i = 0; i < outCount; i++) {
        out[i] = readI16(data + 2 * i);
        // The squared kind multiplies a clipped sum (at most QA) by its weight in 16 bits.
        if (squared && (out[i] > 127 || out[i] < -127)) {
            // net does not own the new block yet, so it must be freed here.
            releaseAligned(block);
            return "a network whose output weights are out of their range";
        }
    }
    data += 2 * outCount;

    // The old network goes only now that nothing further can fail.
    releaseNetwork(net);
    net.hidden = int(hidden);
    net.buckets = int(buckets);
    net.activation = NetworkActivation(activation);
    net.layout = KingLayout(layout);
    net.kingBuckets = kingBuckets;
    // Worked out once for all king squares, so that feature needs only two lookups per man.
    for (int p = White; p <= Black; p++)
        for (int king = 0; king < 64; king++) {
            int bucket;
            bool mirrored;
            placeKing(net.layout, p, king, bucket, mirrored);
            net.featureBase[p][king] = uint16_t(bucket * NetworkInputs);
            // Xor with 56 turns the ranks over and with 7 the files. A mirrored black view uses
            // 63, which takes square 60 to 3.
            net.squareFlip[p][king] = uint8_t((p == White ? 0 : 56) ^ (mirrored ? 7 : 0));
        }
    net.scale = int(scale);
    net.simd = bestNetworkSimd();
    net.checksum = readU64(bytes + 48);
    net.ftWeights = ft;
    net.ftBias = bias;
    net.outWeights = out;
    // The biases are the last part of the payload and live in net itself, not in the block.
    for (uint32_t b = 0; b < buckets; b++) net.outBias[b] = int32_t(readU32(data + 4 * b));
    net.block = block;
    return nullptr;
}

const char* loadBuiltInNetwork(Network& net) {
    return loadNetwork(net, BuiltInNetworkBytes, BuiltInNetworkSize);
}

// The bytes of the plain file at path, or null (with why) when it cannot be read whole.
constexpr long MaxNetworkFileBytes = 64L << 20;

namespace {

// The caller frees the result. size means something only when the result is not null: after a
// failed seek it holds a converted -1.
uint8_t* readWholeFile(const char* path, size_t& size, const char*& why) {
    if (!pathExists(path)) {
        why = "no such file";
        return nullptr;
    }
    std::FILE* file = pathIsPlainFile(path) ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        why = "it cannot be read";
        return nullptr;
    }
    uint8_t* bytes = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && length <= MaxNetworkFileBytes && std::fseek(file, 0, SEEK_SET) == 0) {
        // The extra byte keeps an empty file from asking malloc for zero bytes, which may return
        // null; it then reaches loadNetwork and is refused as too short.
        bytes = static_cast<uint8_t*>(std::malloc(size_t(length) + 1));
        if (bytes && std::fread(bytes, 1, size_t(length), file) != size_t(length)) {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    std::fclose(file);
    if (!bytes) why = length > MaxNetworkFileBytes ? "larger than any network" : "it cannot be read";
    size = size_t(length);
    return bytes;
}

}  // namespace

const char* loadNetworkFile(Network& net, const char* path) {
    size_t size = 0;
    const char* why = nullptr;
    uint8_t* bytes = readWholeFile(path, size, why);
    if (bytes) why = loadNetwork(net, bytes, size);
    // Freed whether or not the load succeeded, as the network holds its own copy; freeing null
    // does nothing.
    std::free(bytes);
    return why;
}

// child is the position after move, so the side to move there is the opponent, and the moved and
// captured kinds come from child too. No move lists more than two adds and two removes, which is
// the room updateAccumulator has.
BoardChange boardChange(const Position& child, Move move) {
    BoardChange c = {};
    c.kings[White] = uint8_t(kingSquare(child, White));
    c.kings[Black] = uint8_t(kingSquare(child, Black));
    // 64 is no square: it marks that no king moved, and kingLayoutChanged tests for it.
    c.kingFrom = 64;
    // With both lists empty, an update just copies the sums.
    if (move == NullMove) return c;
    const int them = sideToMove(child), us = them ^ 1;
    if (child.moved == King) c.kingFrom = uint8_t(moveFrom(move));
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move);
    const int moved = child.moved;
    // A promotion removes a pawn and adds the new piece; any other move adds the kind it removed.
    const int placed = isPromotion(move) ? promotionPiece(kind) : moved;
    c.removes[c.removed++] = manOn(us, moved, from);
    c.adds[c.added++] = manOn(us, placed, to);
    if (kind == Castling) {
        // A Chess960 castling names its rook's square; in both games the king ends on the g or c
        // file and the rook beside it (either may end where it stood).
        const int kingTo = castlingKingTo(from, to);
        // Replaces the add made above, since to may be the rook's square. For e1-g1 the king goes
        // from 4 to 6 and the rook from 7 to 5. A man that ends where it stood is added and
        // removed, which cancels out.
        c.adds[0] = manOn(us, King, kingTo);
        c.removes[c.removed++] = manOn(us, Rook, child.chess960 ? to : castlingRookFrom(to));
        c.adds[c.added++] = manOn(us, Rook, castlingRookTo(kingTo));
    } else if (kind == EnPassant) {
        // The captured pawn does not stand on the square moved to, so it needs its own square.
        c.removes[c.removed++] = manOn(them, Pawn, enPassantVictim(from, to));
    } else if (child.captured) {
        c.removes[c.removed++] = manOn(them, child.captured, to);
    }
    return c;
}

// True when the mover's king changes bucket or mirroring, which shifts the index of every man in
// that view; a few rows cannot repair that. In a mirrored layout d1 to e1 does it, as the flip
// goes from 0 to 7. The other view depends on the other king and stays valid.
bool kingLayoutChanged(const Network& net, const BoardChange& change, int mover) {
    if (change.kingFrom == 64 || net.layout == KingLayout::None) return false;
    const int to = change.kings[mover];
    return net.featureBase[mover][change.kingFrom] != net.featureBase[mover][to]
        || net.squareFlip[mover][change.kingFrom] != net.squareFlip[mover][to];
}

void refreshAccumulator(const Network& net, const Position& pos, Accumulator& acc) {
    const int h = net.hidden;
    for (int p = White; p <= Black; p++) {
        const int king = kingSquare(pos, p);
        // The biases are the starting sum, so whatever the accumulator held before does not
        // matter.
        std::memcpy(acc.v[p], net.ftBias, sizeof(int16_t) * size_t(h));
        for (int c = White; c <= Black; c++)
            for (int k = Pawn; k <= King; k++)
                for (Bitboard b = pos.pieces[c][k]; b;) {
                    const int16_t* row =
                        net.ftWeights + size_t(feature(net, p, c * 8 + k, popLowest(b), king)) * size_t(h);
                    addRows(net.simd, acc.v[p], acc.v[p], &row, 1, nullptr, 0, h);
                }
    }
}

// Derives both views from the sums before the move, using the king squares after it. Because the
// lanes wrap, the result equals a full refresh exactly, however many updates are chained, as long
// as kingLayoutChanged is false for the mover.
void updateAccumulator(const Network& net, const Accumulator& from, Accumulator& to, const BoardChange& change,
                       NetworkSimd simd) {
    const size_t h = size_t(net.hidden);
    for (int p = White; p <= Black; p++) {
        const int16_t* adds[2];
        const int16_t* removes[2];
        const int king = change.kings[p];
        for (int k = 0; k < change.added; k++)
            adds[k] =
                net.ftWeights + size_t(feature(net, p, change.adds[k] >> 6, change.adds[k] & 63, king)) * h;
        for (int k = 0; k < change.removed; k++)
            removes[k] = net.ftWeights
                       + size_t(feature(net, p, change.removes[k] >> 6, change.removes[k] & 63, king)) * h;
        addRows(simd, to.v[p], from.v[p], adds, change.added, removes, change.removed, net.hidden);
    }
}

void updateAccumulator(const Network& net, const Accumulator& from, Accumulator& to,
                       const BoardChange& change) {
    updateAccumulator(net, from, to, change, net.simd);
}

int networkEvaluation(const Network& net, const Accumulator& acc, int sideToMove, int men, NetworkSimd simd) {
    const int h = net.hidden;
    // Four men to a bucket: 2 to 5 men use bucket 0 and 32 men use (32 - 2) / 4 = 7. Counts
    // outside the range are held to the end buckets so that the index stays valid.
    const int bucket = net.buckets == MaxNetworkBuckets ? (men < 2 ? 0 : men > 33 ? 7 : (men - 2) / 4) : 0;
    // Each bucket has 2 x h weights, the first half for the side to move's view and the second for
    // the opponent's, so the score is the side to move's.
    const int16_t* weights = net.outWeights + size_t(bucket) * 2 * size_t(h);
    const bool squared = net.activation == NetworkActivation::SquaredClippedReLU;
    const uint32_t sum = dot(simd, acc.v[sideToMove], weights, h, squared)
                       + dot(simd, acc.v[sideToMove ^ 1], weights + h, h, squared);
    int32_t out = int32_t(sum);
    // Squaring leaves one factor QA too many; it must go before the bias is added, which is in
    // units of QA x QB.
    if (squared) out /= NetworkQA;
    const int32_t total = int32_t(uint32_t(out) + uint32_t(net.outBias[bucket]));
    // Multiplied in 64 bits, since total times a scale of up to 10000 can pass 32. A total of
    // exactly QA x QB gives scale itself; fractions are cut toward zero.
    return int(int64_t(total) * net.scale / (NetworkQA * NetworkQB));
}

int networkEvaluation(const Network& net, const Accumulator& acc, int sideToMove, int men) {
    return networkEvaluation(net, acc, sideToMove, men, net.simd);
}
