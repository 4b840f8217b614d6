// Placeholder: the evaluation-parameter owner replaces this file.
#pragma once
void initEvalTables();
