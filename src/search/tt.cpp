#include "search/tt.h"
TransTable TT;
TransTable allocate(int) { return TransTable{}; }
void release(TransTable&) {}
void clear(TransTable&) {}
void nextAge(TransTable&) {}
HashEntry* probe(TransTable&, uint64_t) { return nullptr; }
void store(TransTable&, uint64_t, int, int, int, Move) {}
