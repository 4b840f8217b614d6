/*
 * Saves a training state to one binary file and loads it back. The writer builds the whole image
 * in a string, header first, then three float arrays and a checksum over everything before it, and
 * hands it to writeWhole. The reader loads all bytes, takes the header fields in the order they
 * were written, and accepts the arrays only once the size and the checksum agree. A change to the
 * field order must therefore be made on both sides.
 */
#include "nnue/checkpoint.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char Magic[8] = {'O', 'S', 'T', 'R', 'E', 'L', 'C', 'K'};
// Version 2 holds the king layout after the other fields of the shape; version 1 had none.
constexpr size_t HeaderBytes = 8 + 7 * 4 + 8 + 8 + 8 + 8;

// Appends the value's raw bytes in the machine's own byte order, without padding between fields.
template <typename T>
void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies with memcpy because fields may be unaligned: in version 2 the 8-byte steps start at
// offset 36. There is no bounds check, so callers test the size first.
template <typename T>
T get(const std::string& in, size_t& at) {
    T value;
    std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

bool readWhole(const std::string& path, std::string& bytes) {
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    // A zero count from fread means end of file or an error; only ferror tells them apart. An
    // empty file succeeds with empty bytes.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& why) {
    // Writing beside the target keeps a failed write from damaging an existing file at path.
    const std::string partial = path + ".partial";
    FILE* f = std::fopen(partial.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write; it can also
    // report buffered data that failed to reach the file.
    if (f) ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    std::remove(partial.c_str());
    why = path + ": cannot be written";
    return false;
}

bool writeCheckpoint(const std::string& path, const Checkpoint& c, std::string& why) {
    std::string out(Magic, 8);
    const uint32_t fields[] = {2,
                               uint32_t(c.shape.hidden),
                               uint32_t(c.shape.buckets),
                               uint32_t(c.shape.activation),
                               uint32_t(c.epochs),
                               uint32_t(c.quantisedForward),
                               uint32_t(c.shape.kings)};
    for (uint32_t v : fields) put(out, v);
    put(out, c.steps);
    put(out, c.seconds);
    put(out, c.networkChecksum);
    put(out, uint64_t(c.params.size()));
    // Only the size of params is stored, so both moments must have that same length or
    // readCheckpoint refuses the file.
    for (const FloatArray* a : {&c.params, &c.moment1, &c.moment2})
        out.append(reinterpret_cast<const char*>(a->data()), a->size() * sizeof(float));
    put(out, fnv1a(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    return writeWhole(path, out, why);
}

bool readCheckpoint(const std::string& path, Checkpoint& c, std::string& why) {
    std::string in;
    if (!readWhole(path, in)) {
        why = path + ": cannot be read";
        return false;
    }
    // At least 76 bytes are needed, which keeps every header read below in bounds.
    if (in.size() < HeaderBytes + 8 || std::memcmp(in.data(), Magic, 8)) {
        why = path + ": not a checkpoint";
        return false;
    }
    size_t at = 8;
    const uint32_t version = get<uint32_t>(in, at);
    c.shape.hidden = int(get<uint32_t>(in, at));
    c.shape.buckets = int(get<uint32_t>(in, at));
    c.shape.activation = Activation(get<uint32_t>(in, at));
    c.epochs = int(get<uint32_t>(in, at));
    const uint32_t forward = get<uint32_t>(in, at);
    c.quantisedForward = forward == 1;
    const uint32_t kings = version == 2 ? get<uint32_t>(in, at) : 0;
    c.shape.kings = KingLayout(kings);
    c.steps = get<uint64_t>(in, at);
    c.seconds = get<double>(in, at);
    c.networkChecksum = get<uint64_t>(in, at);
    const uint64_t n = get<uint64_t>(in, at);
    const Layout layout = layoutOf(c.shape);
    // With n = 10, version 2 needs 68 + 120 + 8 = 196 bytes and version 1 needs 192.
    if (version < 1 || version > 2 || forward > 1 || kings > 2 || n != layout.total
        || in.size() != HeaderBytes - (version == 1 ? 4 : 0) + 3 * n * sizeof(float) + 8) {
        why = path + ": not a whole checkpoint of this trainer's format";
        return false;
    }
    size_t end = in.size() - 8;
    if (fnv1a(reinterpret_cast<const uint8_t*>(in.data()), end) != get<uint64_t>(in, end)) {
        why = path + ": wrong checksum";
        return false;
    }
    for (FloatArray* a : {&c.params, &c.moment1, &c.moment2}) {
        a->resize(n);
        std::memcpy(a->data(), in.data() + at, n * sizeof(float));
        at += n * sizeof(float);
    }
    return true;
}

uint64_t networkChecksum(const std::string& bytes) {
    uint64_t checksum;
    // The caller must pass at least 56 bytes.
    std::memcpy(&checksum, bytes.data() + 48, 8);
    return checksum;
}

std::string checkpointPathFor(const std::string& network) {
    const std::string suffix = ".nnue";
    // "a.nnue" gives "a.ckpt", while "a.bin" gives "a.bin.ckpt"; a bare ".nnue" is not stripped.
    if (network.size() > suffix.size()
        && network.compare(network.size() - suffix.size(), suffix.size(), suffix) == 0)
        return network.substr(0, network.size() - suffix.size()) + ".ckpt";
    return network + ".ckpt";
}
