#include "frame/log.h"
FILE* LogFile;
int writeLog(const char*, ...) { return 0; }
