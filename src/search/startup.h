// What every program does before it reads a position: the engine, the tools, the tests and the
// fuzz targets all start here.
#pragma once

// Fills the start-up tables (attacks, keys, the evaluation from the current parameters, the
// late-move reductions). The tables come out the same on every call.
void initEngine();
