#include "eval/params.h"
void initEvalTables() {}
