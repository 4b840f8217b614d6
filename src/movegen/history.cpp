/*
 * Zeroes a whole history table in place; all-zero bytes read as 0 in its integer fields.
 */
#include "movegen/history.h"

#include <cstring>

void clearHistory(HistoryTable& history) { std::memset(&history, 0, sizeof history); }

void clearSignedHistory(SignedHistory& history) { std::memset(&history, 0, sizeof history); }
