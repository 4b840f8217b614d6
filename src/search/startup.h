// What every program does before it reads a position: the engine, the tools, the tests and the
// fuzz targets all start here.
#pragma once

// Fills the process-wide tables, the same for every engine and every evaluation: attacks, keys and
// the late-move reductions. The tables come out the same on every call.
void initTables();
