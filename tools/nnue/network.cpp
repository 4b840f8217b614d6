/*
 * Takes a position from record to evaluation and a network from float parameters to file and back.
 * recordFromFen builds records and recordFault vets them; extractFeatures then lists the table
 * rows each side sees, which networkOutput runs through the float parameters and integerEvaluation
 * through the quantised ones. layoutOf fixes where each group of parameters lies, and roundToGrid
 * and quantise share both it and one rounding, so that the rounded floats stand for the integers
 * stored. encodeNetwork and decodeNetwork have to agree on the header's offsets and the order of
 * the payload.
 */
#include "nnue/network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

static_assert(std::endian::native == std::endian::little,
              "the files are little-endian, as the records are read");

// Returns the first fault found, or an empty string for a usable record. The count is checked
// first, as it divides the 32 codes into those that need a kind from 1 to 6 and those that have to
// be 0. Kings are not counted, so a board without one passes.
std::string recordFault(const TrainingRecord& r) {
    const int men = std::popcount(r.occupied);
    if (men > MaxMen) return "more than 32 men";
    for (int i = 0; i < 32; i++) {
        const int code = manCode(r, i), kind = code & 7;
        if (i < men && (kind < 1 || kind > 6)) return "a man of no kind";
        if (i >= men && code) return "a code beyond the last man";
    }
    if (r.result > 2) return "a result that is not 0, 1 or 2";
    if (r.side > 1) return "a side to move that is not 0 or 1";
    return "";
}

// The row of a man of colour c and kind k on square s, as side p sees it with its own king on
// king. For p 1 the ranks are flipped, so both sides look up the board from their own first rank.
// Under MirroredFourBuckets, black's king on 60 becomes 4, then 3 by mirroring, which is bucket 1;
// black's own pawn on 52 becomes 12, then 11, giving row Inputs + 11.
int featureIndex(KingLayout layout, int p, int c, int k, int s, int king) {
    int seen = p == 0 ? king : king ^ 56;
    // A king on the right half is reflected to the left, and the same reflection is applied to
    // every man's square below, so the two halves share their rows.
    const bool mirrored = layout != NoKingLayout && (seen & 7) >= 4;
    if (mirrored) seen ^= 7;
    const int rank = seen >> 3, file = seen & 7;
    // After mirroring the file is 0 to 3. On the first rank files 0 to 2 give bucket 0 and file 3
    // gives 1; the second rank gives 2 and all higher ranks 3.
    const int bucket = layout != MirroredFourBuckets ? 0 : rank == 0 ? (file <= 2 ? 0 : 1) : rank == 1 ? 2 : 3;
    return bucket * Inputs + (c == p ? 0 : 384) + (k - 1) * 64 + (s ^ (p == 0 ? 0 : 56) ^ (mirrored ? 7 : 0));
}

// Fills two lists of rows, view 0 for the side to move and view 1 for the other, with the bias row
// at the head of both. The record should have passed recordFault: side indexes kings, and the
// number of men sets how far the lists are written.
void extractFeatures(const TrainingRecord& r, const Shape& shape, Features& f) {
    const int us = r.side, them = 1 - r.side;
    // The bias is the table row just after the last feature, so accumulate adds it like any other.
    const uint16_t bias = uint16_t(inputsOf(shape));
    f.rows[0][0] = f.rows[1][0] = bias;
    // Each side's king places its view's features (a board without one: as if on a1).
    int kings[2] = {0, 0};
    if (shape.kings != NoKingLayout) {
        uint64_t occupied = r.occupied;
        // Clearing the lowest set bit each round visits the squares in rising order, the order in
        // which the codes are packed, so the i-th square belongs to the i-th code.
        for (int i = 0; occupied; i++, occupied &= occupied - 1)
            if ((manCode(r, i) & 7) == 6) kings[manCode(r, i) >> 3] = std::countr_zero(occupied);
    }
    int n = 1;
    uint64_t occupied = r.occupied;
    for (int i = 0; occupied; i++, n++, occupied &= occupied - 1) {
        const int square = std::countr_zero(occupied), code = manCode(r, i);
        const int colour = code >> 3, kind = code & 7;
        f.rows[0][n] = uint16_t(featureIndex(shape.kings, us, colour, kind, square, kings[us]));
        f.rows[1][n] = uint16_t(featureIndex(shape.kings, them, colour, kind, square, kings[them]));
    }
    f.count = n;
    const int men = n - 1;
    // Four men to a bucket: 2 to 5 give 0, 6 to 9 give 1, and 32 give 30 / 4 = 7.
    f.bucket = shape.buckets == 8 ? std::max(0, std::min(7, (men - 2) / 4)) : 0;
}

// Offsets, in floats, into the one parameter vector: the feature rows and the bias row, then 2 *
// hidden output weights for each bucket, then the output biases.
Layout layoutOf(const Shape& shape) {
    Layout layout;
    const size_t h = size_t(shape.hidden);
    layout.table = 0;
    layout.outWeights = (size_t(inputsOf(shape)) + 1) * h;
    layout.outBias = layout.outWeights + size_t(shape.buckets) * 2 * h;
    // The biases get 16 slots though at most 8 are used, which keeps the total a multiple of Lanes
    // when hidden is one.
    layout.total = layout.outBias + Lanes;
    return layout;
}

// acc needs room for 2 * hidden floats and is left holding both views' sums before activation, the
// side to move's first. The bucket's weights are split the same way.
float networkOutput(const Shape& shape, const float* params, const Features& f, const Kernels& k, float* acc) {
    const Layout layout = layoutOf(shape);
    const int h = shape.hidden;
    const float* weights = params + layout.outWeights + size_t(f.bucket) * 2 * h;
    k.accumulate(acc, params + layout.table, f.rows[0], f.count, h);
    k.accumulate(acc + h, params + layout.table, f.rows[1], f.count, h);
    return k.activateDot(acc, weights, h, shape.activation)
         + k.activateDot(acc + h, weights + h, h, shape.activation) + params[layout.outBias + f.bucket];
}

namespace {

template <typename T>
T quantum(float value, double factor) {
    const double q = std::round(double(value) * factor);
    const double low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
    return T(q < low ? low : q > high ? high : q);
}

constexpr char Magic[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'N', 'N'};
constexpr int HeaderBytes = 64, Version = 1;

// Two bytes for each table entry and output weight, four for each output bias. decodeNetwork holds
// the file to this size before it copies anything.
size_t payloadBytes(const Shape& s) {
    const size_t h = size_t(s.hidden), b = size_t(s.buckets);
    return 2 * (size_t(inputsOf(s)) * h + h + b * 2 * h) + 4 * b;
}

// These copy in the machine's byte order, which the assertion above pins to the file's, and do not
// check at against the string's length.
void put32(std::string& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }
void put64(std::string& out, size_t at, uint64_t v) { std::memcpy(&out[at], &v, 8); }
uint32_t get32(const std::string& in, size_t at) {
    uint32_t v;
    std::memcpy(&v, &in[at], 4);
    return v;
}
uint64_t get64(const std::string& in, size_t at) {
    uint64_t v;
    std::memcpy(&v, &in[at], 8);
    return v;
}

template <typename T>
void append(std::string& out, const std::vector<T>& values) {
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// Copies count values and moves at past them, so the calls have to follow the order of the
// payload. The caller makes sure that the bytes are there.
template <typename T>
void take(const std::string& in, size_t& at, std::vector<T>& values, size_t count) {
    values.resize(count);
    std::memcpy(values.data(), &in[at], count * sizeof(T));
    at += count * sizeof(T);
}

}  // namespace

// Writes only the indices from begin up to end, so the vector can be handled in pieces. Each value
// becomes the float nearest to what its stored integer stands for: 0.5 in the table becomes 128 /
// 255.
void roundToGrid(const Shape& shape, const float* params, float* rounded, size_t begin, size_t end) {
    const Layout layout = layoutOf(shape);
    const size_t bounds[] = {layout.table, layout.outWeights, layout.outBias,
                             layout.outBias + size_t(shape.buckets)};
    const double factors[] = {QA, QB, double(QA) * QB};
    for (int kind = 0; kind < 3; kind++) {
        // A group outside the asked range gives low >= high, and its loop does not run.
        const size_t low = std::max(begin, bounds[kind]), high = std::min(end, bounds[kind + 1]);
        const double factor = factors[kind];
        if (kind == 2)
            for (size_t i = low; i < high; i++)
                rounded[i] = float(quantum<int32_t>(params[i], factor) / factor);
        else
            for (size_t i = low; i < high; i++)
                rounded[i] = float(quantum<int16_t>(params[i], factor) / factor);
    }
    // The unused bias slots have no place in the file, so they are set to zero.
    for (size_t i = std::max(begin, bounds[3]); i < end; i++) rounded[i] = 0.0f;
}

// Splits the table into feature weights and the bias row after them, which the file keeps apart.
// Output biases use the product of both factors, as they are added to products of an activation
// and a weight.
Quantised quantise(const Shape& shape, const float* params) {
    const Layout layout = layoutOf(shape);
    const size_t h = size_t(shape.hidden), b = size_t(shape.buckets);
    Quantised net;
    net.shape = shape;
    const size_t inputs = size_t(inputsOf(shape));
    net.ftWeights.resize(inputs * h);
    for (size_t i = 0; i < inputs * h; i++) net.ftWeights[i] = quantum<int16_t>(params[layout.table + i], QA);
    net.ftBias.resize(h);
    for (size_t i = 0; i < h; i++) net.ftBias[i] = quantum<int16_t>(params[layout.table + inputs * h + i], QA);
    net.outWeights.resize(b * 2 * h);
    for (size_t i = 0; i < b * 2 * h; i++)
        net.outWeights[i] = quantum<int16_t>(params[layout.outWeights + i], QB);
    net.outBias.resize(b);
    for (size_t i = 0; i < b; i++)
        net.outBias[i] = quantum<int32_t>(params[layout.outBias + i], double(QA) * QB);
    return net;
}

// The byte is mixed in before the multiplication, which is what makes it FNV-1a rather than FNV-1.
uint64_t fnv1a(const uint8_t* bytes, size_t count) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; i++) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// The payload is appended behind a blank header first, because the header carries its size and
// checksum. The ten fields fill bytes 8 to 47, the checksum 48 to 55, and the last eight stay
// zero.
std::string encodeNetwork(const Quantised& net) {
    std::string out(HeaderBytes, '\0');
    append(out, net.ftWeights);
    append(out, net.ftBias);
    append(out, net.outWeights);
    append(out, net.outBias);
    std::memcpy(&out[0], Magic, 8);
    const uint32_t fields[] = {Version,
                               uint32_t(inputsOf(net.shape)),
                               uint32_t(net.shape.hidden),
                               uint32_t(net.shape.buckets),
                               uint32_t(net.shape.activation),
                               QA,
                               QB,
                               Scale,
                               uint32_t(out.size() - HeaderBytes),
                               uint32_t(net.shape.kings)};
    for (size_t i = 0; i < std::size(fields); i++) put32(out, 8 + 4 * i, fields[i]);
    put64(out, 48, fnv1a(reinterpret_cast<const uint8_t*>(out.data()) + HeaderBytes, out.size() - HeaderBytes));
    return out;
}

// net is written only after every check has passed, so a refused file leaves it as it was. The
// checksum covers the payload alone; the header's fields are compared one by one.
bool decodeNetwork(const std::string& in, Quantised& net, std::string& why) {
    auto refuse = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    // This has to come first, as the header is read at fixed offsets.
    if (in.size() < HeaderBytes) return refuse("shorter than the header");
    if (std::memcmp(in.data(), Magic, 8)) return refuse("not a network file (no OSTRELNN)");
    if (get32(in, 8) != Version) return refuse("format version " + std::to_string(get32(in, 8)) + ", not 1");
    Shape shape;
    shape.hidden = int(get32(in, 16));
    shape.buckets = int(get32(in, 20));
    shape.activation = Activation(get32(in, 24));
    shape.kings = KingLayout(get32(in, 44));
    std::ostringstream fault;
    // The order counts: the king layout is checked before inputsOf depends on it, and width and
    // buckets before payloadBytes multiplies them. The checksum, which reads the whole payload,
    // comes last.
    if (get32(in, 44) > 2) fault << "king layout " << get32(in, 44) << ", not 0, 1 or 2";
    else if (get32(in, 12) != uint32_t(inputsOf(shape)))
        fault << "inputs " << get32(in, 12) << ", not " << inputsOf(shape);
    else if (get32(in, 16) < 256 || get32(in, 16) > 4096 || shape.hidden % Lanes)
        fault << "hidden width " << get32(in, 16) << " (not a multiple of 16 from 256 to 4096)";
    else if (shape.buckets != 1 && shape.buckets != 8)
        fault << "output buckets " << get32(in, 20) << ", not 1 or 8";
    else if (shape.activation != CReLU && shape.activation != SCReLU)
        fault << "activation " << get32(in, 24) << ", not 1 or 2";
    else if (get32(in, 28) != QA || get32(in, 32) != QB || get32(in, 36) != Scale)
        fault << "quantisation " << get32(in, 28) << "/" << get32(in, 32) << "/" << get32(in, 36)
              << ", not 255/64/400";
    else if (get64(in, 56) != 0) fault << "reserved bytes not 0";
    else if (get32(in, 40) != payloadBytes(shape))
        fault << "payload of " << get32(in, 40) << " bytes in the header, not " << payloadBytes(shape);
    else if (in.size() != HeaderBytes + payloadBytes(shape))
        fault << "file of " << in.size() << " bytes, not " << HeaderBytes + payloadBytes(shape);
    else if (fnv1a(reinterpret_cast<const uint8_t*>(in.data()) + HeaderBytes, in.size() - HeaderBytes)
             != get64(in, 48))
        fault << "wrong checksum";
    if (!fault.str().empty()) return refuse(fault.str());
    const size_t h = size_t(shape.hidden), b = size_t(shape.buckets);
    net.shape = shape;
    size_t at = HeaderBytes;
    take(in, at, net.ftWeights, size_t(inputsOf(shape)) * h);
    take(in, at, net.ftBias, h);
    take(in, at, net.outWeights, b * 2 * h);
    take(in, at, net.outBias, b);
    return true;
}

// The evaluation in integers alone, for features extracted with the network's own shape. overflow
// is set when the 32-bit arithmetic wrapped, and the result is then the wrapped one.
int integerEvaluation(const Quantised& net, const Features& f, bool& overflow) {
    const int h = net.shape.hidden;
    const int16_t* weights = net.outWeights.data() + size_t(f.bucket) * 2 * h;
    int64_t wide = 0;
    uint32_t sum = 0;  // the 32-bit sum, wrapping as the engine's would
    for (int view = 0; view < 2; view++)
        for (int i = 0; i < h; i++) {
            int32_t acc = net.ftBias[i];
            // Starts at 1 because entry 0 is the bias row, kept in ftBias.
            for (int r = 1; r < f.count; r++) acc += net.ftWeights[size_t(f.rows[view][r]) * h + i];
            const int32_t v = std::max(0, std::min(QA, acc));
            const int32_t w = weights[view * h + i];
            // A single term fits: 255 * 255 * 32768 is 2130739200, just below 2^31. Only the sum
            // over the width can wrap.
            const int32_t term = net.shape.activation == SCReLU ? v * v * w : v * w;
            wide += term;
            sum += uint32_t(term);
        }
    // The 64-bit sum is the exact one, so any difference means that the 32-bit sum wrapped.
    overflow = wide != int32_t(sum);
    int32_t out = int32_t(sum);
    // Squaring brought in a second factor of QA. Dividing it out, truncating towards zero, leaves
    // QA * QB, the scale of the output bias.
    if (net.shape.activation == SCReLU) out /= QA;
    const int64_t total = int64_t(out) + net.outBias[f.bucket];
    overflow = overflow || total != int32_t(total);
    // A total of 255 * 64 = 16320 stands for 1.0 and gives 400. The product is taken in 64 bits,
    // as 400 times the total can pass 32.
    return int(int64_t(int32_t(total)) * Scale / (QA * QB));
}

// Reads the board and the side to move and ignores the fields after them; score, result and game
// are left zero. A malformed board or side leaves r untouched, while more than 32 men are found
// only after r has been partly filled.
bool recordFromFen(const std::string& fen, TrainingRecord& r) {
    static const char Pieces[] = "PNBRQK";
    int board[64] = {};
    int rank = 7, file = 0;
    size_t at = 0;
    for (; at < fen.size() && fen[at] != ' '; at++) {
        const char c = fen[at];
        if (c == '/') {
            // Every rank has to fill exactly eight files before the slash, and an eighth slash is
            // refused.
            if (file != 8 || rank == 0) return false;
            rank--;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else {
            // Subtracting 32 turns a lower-case ASCII letter into its capital. strchr also finds
            // the terminating zero, hence the test of *kind.
            const char* kind = std::strchr(Pieces, c >= 'a' ? c - 32 : c);
            if (!kind || !*kind || file > 7) return false;
            // The place in Pieces plus 1 is the kind, and black adds 8: 'n' gives 8 + 1 + 1 = 10.
            board[rank * 8 + file++] = (c >= 'a' ? 8 : 0) + int(kind - Pieces) + 1;
        }
    }
    if (rank != 0 || file != 8) return false;
    while (at < fen.size() && fen[at] == ' ') at++;
    if (at >= fen.size() || (fen[at] != 'w' && fen[at] != 'b')) return false;
    if (at + 1 < fen.size() && fen[at + 1] != ' ') return false;
    r = TrainingRecord{};
    r.side = fen[at] == 'b';
    int men = 0;
    for (int s = 0; s < 64; s++) {
        if (!board[s]) continue;
        if (men == MaxMen) return false;
        r.occupied |= 1ull << s;
        // Two men to a byte, the earlier in the low four bits: codes 6 and 14 make 6 + 14 * 16 =
        // 230.
        r.men[men / 2] |= uint8_t(board[s] << (men % 2 * 4));
        men++;
    }
    return true;
}
