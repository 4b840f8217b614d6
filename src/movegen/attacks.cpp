/*
 * Defines initAttacks with an empty body, so calling it changes nothing.
 */
#include "movegen/attacks.h"
void initAttacks() {}
