/*
 * Loads whole files of fixed-size records into one array, each file appended after the last, and
 * sorts every record's index into the training or the held-out list by its game number. An index
 * is listed only once recordFault has passed its record. A failure stops the load at once and
 * leaves data partly filled, so its contents count only when the result is true.
 */
#include "nnue/data.h"

#include <cstdio>
#include <limits>

bool loadData(const std::vector<std::string>& files, double holdoutPercent, TrainingData& data,
              std::string& why) {
    data = TrainingData{};
    for (const std::string& name : files) {
        FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) {
            why = name + ": cannot be opened";
            return false;
        }
        long bytes = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) bytes = std::ftell(f);
        std::rewind(f);
        // The sign is tested first, as sizeof makes the remainder unsigned and would turn -1 into
        // a huge number.
        if (bytes < 0 || bytes % sizeof(TrainingRecord)) {
            std::fclose(f);
            why = name + ": " + std::to_string(bytes) + " bytes, not a whole number of 32-byte records";
            return false;
        }
        const size_t first = data.records.size(), count = size_t(bytes) / sizeof(TrainingRecord);
        // The lists hold uint32_t indices, so the joint count is bounded before the array grows.
        if (first + count > std::numeric_limits<uint32_t>::max()) {
            std::fclose(f);
            why = name + ": more than 2^32 positions in all";
            return false;
        }
        data.records.resize(first + count);
        const size_t read = std::fread(data.records.data() + first, sizeof(TrainingRecord), count, f);
        std::fclose(f);
        if (read != count) {
            why = name + ": read " + std::to_string(read) + " of " + std::to_string(count) + " records";
            return false;
        }
        for (size_t i = first; i < first + count; i++) {
            const std::string fault = recordFault(data.records[i]);
            if (!fault.empty()) {
                why = name + ": record " + std::to_string(i - first) + " has " + fault;
                return false;
            }
            (heldOutGame(data.records[i].game, holdoutPercent) ? data.heldOut : data.training)
                .push_back(uint32_t(i));
        }
    }
    return true;
}
