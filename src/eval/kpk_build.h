// The retrograde analysis behind kpkBitbase. Only tools/kpkgen and the tests call it; the
// engine reads the committed table instead.
#pragma once

#include <cstdint>

#include "eval/kpk.h"

// Works out every placement of the frame from the rules of chess and writes the bits into table
// (KpkBytes bytes, fully overwritten). Returns the number of won positions.
int buildKPK(uint8_t* table);
