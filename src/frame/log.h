// Placeholder: the frame owner replaces this file (keep these declarations).
#pragma once
#include <cstdio>
extern FILE* LogFile;
int writeLog(const char* format, ...);
