// What a fit leaves after each epoch besides the network file, to be resumed from and to give
// the float network the file was quantised from. The trainer's own format, little-endian:
//
//   magic "OSTRELCK", uint32 version 1, hidden, buckets, activation, epochs done, forward (1 the
//   weights rounded to the file's grid, 0 the float weights),
//   uint64 Adam steps, float64 seconds of training, uint64 the network file's checksum,
//   uint64 n, float32 params[n], moment1[n], moment2[n], uint64 FNV-1a of every byte before it.
//
// Files are written whole: to FILE.partial first, then renamed over FILE, so that a reader never
// meets half a file, and a fit stopped while writing leaves the last whole one.
#pragma once

#include <cstdint>
#include <string>

#include "nnue/training.h"

struct Checkpoint {
    Shape shape;
    int epochs = 0;  // epochs completed
    bool quantisedForward = true;
    uint64_t steps = 0;
    double seconds = 0;
    uint64_t networkChecksum = 0;  // of the network file written beside it
    FloatArray params, moment1, moment2;
};

// False, with why set, when the file cannot be written.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& why);

bool writeCheckpoint(const std::string& path, const Checkpoint& c, std::string& why);

// False, with why set, for a file that is missing, not a checkpoint, cut short or damaged.
bool readCheckpoint(const std::string& path, Checkpoint& c, std::string& why);

// The whole file; false when it cannot be read.
bool readWhole(const std::string& path, std::string& bytes);

// The checksum field of a network file's header, of bytes that decodeNetwork accepted.
uint64_t networkChecksum(const std::string& bytes);

// FILE.ckpt for FILE.nnue, else the name with .ckpt added.
std::string checkpointPathFor(const std::string& network);
