// Parameters by name, as a personality file names them: what the tools that take parameter names
// from a user look them up with.
#pragma once

// The parameter a name stands for (compared with its case, as a personality file compares it),
// or -1 when it names none.
int paramIndex(const char* name);

// The parameter name nearest to name: fewest edits with the case of A to Z ignored, then the
// longest shared beginning, then the table's order. Null when even the nearest would have to be
// rewritten whole.
const char* nearestParamName(const char* name);
