// The training positions in memory: every record of every file, read whole, and the split into
// the positions the trainer learns from and those it only evaluates, by whole games.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nnue/network.h"

struct TrainingData {
    std::vector<TrainingRecord> records;
    std::vector<uint32_t> training;  // indices into records, in file order
    std::vector<uint32_t> heldOut;
};

// True for a game held out of the training: those whose number modulo 100 is below percent, in
// every file alike (the game numbers start at 0 in each file).
inline bool heldOutGame(uint32_t game, double percent) { return double(game % 100) < percent; }

// Reads every file into data; false, with why set, when a file cannot be read, is not a whole
// number of records, or holds a record that cannot be trained on (the first is named).
bool loadData(const std::vector<std::string>& files, double holdoutPercent, TrainingData& data,
              std::string& why);
