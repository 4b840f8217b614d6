// perft [--chess960] DEPTH startpos | perft [--chess960] DEPTH FEN...
// Prints the count below each legal root move in generation order (divide), then the total and
// the speed. With --chess960 the FEN is read as a Chess960 one (Shredder-FEN or X-FEN castling
// letters) and castling is written king takes own rook, as UCI_Chess960 has it.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "movegen/perft.h"
#include "platform/platform.h"
#include "search/startup.h"

int main(int argc, char** argv) {
    const char* program = argv[0];
    const bool chess960 = argc > 1 && std::strcmp(argv[1], "--chess960") == 0;
    if (chess960) argv++, argc--;  // the rest as without it
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [--chess960] DEPTH startpos | %s [--chess960] DEPTH FEN...\n", program,
                     program);
        return 2;
    }
    char* end = nullptr;
    long depth = std::strtol(argv[1], &end, 10);
    if (*end || depth < 1 || depth > 20) {
        std::fprintf(stderr, "perft: depth must be a number from 1 to 20, not \"%s\"\n", argv[1]);
        return 2;
    }
    // The FEN's fields as separate arguments or as one; a text that does not fit is refused, never
    // cut (the start position would be counted in its place).
    char fen[1024] = "";
    if (std::strcmp(argv[2], "startpos") != 0) {
        for (int i = 2; i < argc; i++) {
            if (std::strlen(fen) + (i > 2) + std::strlen(argv[i]) + 1 > sizeof fen) {
                std::fprintf(stderr, "perft: the FEN is longer than %d characters\n", int(sizeof fen) - 1);
                return 1;
            }
            if (i > 2) std::strcat(fen, " ");
            std::strcat(fen, argv[i]);
        }
    }

    initTables();

    Position root;
    if (int error = readFen(root, fen, chess960)) {
        std::fprintf(stderr, "perft: refused FEN \"%s\": %s\n", fen, fenErrorText(error));
        return 1;
    }

    const double start = readClock(0);
    const uint64_t total = perftDivide(root, int(depth), [](const char* line) { std::printf("%s\n", line); });
    const double elapsed = readClock(0) - start;
    std::printf("Nodes/second: %" PRIu64 "\n", elapsed > 0 ? uint64_t(double(total) / elapsed) : uint64_t(0));
    return 0;
}
