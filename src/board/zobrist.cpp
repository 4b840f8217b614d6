#include "board/zobrist.h"
void initKeys() {}
