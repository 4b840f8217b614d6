/*
 * Compares, lowers and splits C strings by ASCII rules, whatever the locale.
 */
#include "frame/text.h"

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
    // The loop ends at the shorter string, so "log" and "logs" differ here: terminator against
    // 's'.
    return *a == *b;
}

void lowerCase(char* text) {
    for (; *text; text++) *text = lowerAscii(*text);
}

int splitWords(char* text, char** words, int max) {
    int count = 0;
    char* p = text;
    while (count < max) {
        while (isBlank(*p)) p++;
        if (!*p) break;
        words[count++] = p;
        while (*p && !isBlank(*p)) p++;
        if (!*p) break;
        *p++ = 0;
    }
    words[count] = nullptr;
    return count;
}
