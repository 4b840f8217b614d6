// nnue-fixture: training positions made up for the trainer's tests and speed runs, until the
// self-play generator's data exists; never data for a network that plays.
//
//   nnue-fixture --out FILE --positions N [--deal N] [--fens]
//
// Each position has both kings (not touching) and 8 to 30 other men drawn from the two starting
// sets, no pawn on the first or last rank. Its score is a plain function of the board that a
// network can learn, white's material (100, 300, 320, 500, 900) less black's, 8 a rank for each
// pawn's advance, and up to 40 of noise either way; its result is drawn from that score. Positions
// come in games of 20 to 99 positions, the side to move alternating within a game, numbered from
// 0. With --fens the positions are written as FEN lines instead of 32-byte records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nnue/network.h"
#include "nnue/random.h"

namespace {

constexpr int Value[7] = {0, 100, 300, 320, 500, 900, 0};

// A position's board (0 empty, else colour x 8 + kind) and white's score.
int makeBoard(Random& random, int* board) {
    std::fill(board, board + 64, 0);
    const int white = random.below(64);
    int black;
    do black = random.below(64);
    while (std::abs(black / 8 - white / 8) <= 1 && std::abs(black % 8 - white % 8) <= 1);
    board[white] = 6;
    board[black] = 8 + 6;
    int pool[30], size = 0;
    for (int colour = 0; colour < 2; colour++)
        for (int kind : {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5}) pool[size++] = colour * 8 + kind;
    const int others = 8 + random.below(23);
    int score = 0;
    for (int i = 0; i < others; i++) {
        std::swap(pool[i], pool[i + random.below(size - i)]);
        const int code = pool[i], kind = code & 7, colour = code >> 3;
        int square;
        do square = random.below(64);
        while (board[square] || (kind == 1 && (square < 8 || square >= 56)));
        board[square] = code;
        const int advance = kind == 1 ? (colour == 0 ? square / 8 - 1 : 6 - square / 8) : 0;
        score += (colour == 0 ? 1 : -1) * (Value[kind] + 8 * advance);
    }
    return score + random.below(81) - 40;
}

// 2 white won, 1 drawn, 0 black won, likelier the larger white's score.
int drawResult(Random& random, int score) {
    const double win = 1 / (1 + std::exp(-(score - 80) / 120.0)),
                 loss = 1 / (1 + std::exp((score + 80) / 120.0));
    const double u = random.unit();
    return u < win ? 2 : u < win + loss ? 0 : 1;
}

std::string fenOf(const int* board, int side) {
    static const char Letters[] = " PNBRQK  pnbrqk";
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int code = board[rank * 8 + file];
            if (!code) {
                empty++;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += Letters[code];
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen + (side ? " b - - 0 1" : " w - - 0 1");
}

int usage() {
    std::fprintf(stderr, "usage: nnue-fixture --out FILE --positions N [--deal N] [--fens]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = nullptr;
    long long positions = -1;
    uint64_t deal = 1;
    bool fens = false;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--fens")) fens = true;
        else if (i + 1 < argc && !std::strcmp(argv[i], "--out")) out = argv[++i];
        else if (i + 1 < argc && !std::strcmp(argv[i], "--positions")) positions = std::atoll(argv[++i]);
        else if (i + 1 < argc && !std::strcmp(argv[i], "--deal")) deal = std::strtoull(argv[++i], nullptr, 10);
        else return usage();
    }
    if (!out || positions < 0) return usage();
    FILE* f = std::fopen(out, "wb");
    if (!f) {
        std::fprintf(stderr, "nnue-fixture: %s cannot be written\n", out);
        return 1;
    }
    Random random{deal};
    int board[64];
    uint32_t game = 0;
    for (long long made = 0; made < positions; game++) {
        const int length = 20 + random.below(80);
        for (int ply = 0; ply < length && made < positions; ply++, made++) {
            const int score = makeBoard(random, board), side = ply % 2;
            if (fens) {
                std::fprintf(f, "%s\n", fenOf(board, side).c_str());
                continue;
            }
            TrainingRecord r{};
            int men = 0;
            for (int s = 0; s < 64; s++) {
                if (!board[s]) continue;
                r.occupied |= 1ull << s;
                r.men[men / 2] |= uint8_t(board[s] << (men % 2 * 4));
                men++;
            }
            r.score = int16_t(std::max(-2000, std::min(2000, score)));
            r.result = uint8_t(drawResult(random, score));
            r.side = uint8_t(side);
            r.game = game;
            std::fwrite(&r, sizeof r, 1, f);
        }
    }
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "nnue-fixture: %s cannot be written\n", out);
        return 1;
    }
    return 0;
}
