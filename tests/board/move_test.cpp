/*
 * Checks move words against their text, singly through moveText and as zero-terminated lines
 * through pvToText.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/move.h"

TEST(MoveText, Words) {
    struct Case {
        // The low six bits hold the target square and the next six the origin: 0x031C gives 28
        // (e4) and 12 (e2). Top digits 4 to 7 print as q, n, r, b.
        Move move;
        const char* text;
    } cases[] = {
        {0x031C, "e2e4"},
        {0x131C, "e2e4"},
        {0x4D3C, "e7e8q"},
        {0x5D3C, "e7e8n"},
        {0x6D3C, "e7e8r"},
        {0x7D3C, "e7e8b"},
        {0x3106, "e1g1"},
        {0x3102, "e1c1"},
        {0x3F3E, "e8g8"},
        {0x3F3A, "e8c8"},
        {makeMoveWord(A1, H8), "a1h8"},
        {0, "null"},
    };
    for (const Case& c : cases) {
        char text[6];
        moveText(c.move, text);
        EXPECT_STREQ(text, c.text) << std::hex << c.move;
    }
}

TEST(MoveText, PrincipalVariation) {
    char text[MaxPv * 6 + 1];
    Move pv[] = {makeMoveWord(E2, E4), makeMoveWord(E7, E5), 0};
    pvToText(pv, text);
    EXPECT_STREQ(text, "e2e4 e7e5 ");

    Move empty[] = {0};
    pvToText(empty, text);
    EXPECT_STREQ(text, "");
}

TEST(MoveText, LongestLineFitsItsBuffer) {
    // With no zero entry, only the MaxPv limit can end the line, so the extra move must not print.
    Move pv[MaxPv + 1];
    for (int i = 0; i <= MaxPv; i++) pv[i] = 0x4D3C;  // five-letter words, no terminator in reach
    char text[MaxPv * 6 + 1];
    pvToText(pv, text);
    EXPECT_EQ(std::strlen(text), size_t(MaxPv * 6));
}
