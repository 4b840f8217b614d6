#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "board/attacks.h"
#include "movegen/see.h"
#include "search/tactics.h"
#include "support/positions.h"

namespace {

class Exchange : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttacks(); }
};

struct ExchangeCase {
    const char* what;
    const char* fen;
    const char* move;
    int sideFlag;
    int expected;
    bool mirrorToo = true;  // false where the lowest-square rule picks another slider once mirrored
};

// Each case is also checked on its colour mirror, which must give the same value unless two
// sliders of one kind and side aim at the target.
void checkCases(const ExchangeCase* cases, int count, int (*evaluate)(const Position&, Move, int)) {
    for (int i = 0; i < count; i++) {
        const ExchangeCase& c = cases[i];
        Position pos = fenPosition(c.fen);
        Move move = moveOf(c.move);
        EXPECT_EQ(evaluate(pos, move, c.sideFlag), c.expected) << c.what << ": " << c.fen;
        if (c.mirrorToo) {
            EXPECT_EQ(evaluate(mirrored(pos), mirrorMove(move), c.sideFlag), c.expected)
                << c.what << " (mirrored): " << c.fen;
        }
    }
}

TEST_F(Exchange, SeeCases) {
    static const ExchangeCase cases[] = {
        {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 3},
        {"queen takes pawn defended by pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, -8},
        {"rook takes pawn held by queen, second rook behind", "3qk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0,
         1},
        {"rook takes pawn held by queen, no second rook", "3qk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, -4},
        {"knight to a square a pawn guards", "4k3/8/8/4p3/8/1N6/8/4K3 w - - 0 1", "b3d4", 0, -3},
        {"knight to a safe square", "4k3/8/8/4p3/8/1N6/8/4K3 w - - 0 1", "b3a1", 0, 0},
        {"en passant onto an unguarded square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, 0},
        {"en passant onto a guarded square", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, -1},
        {"capturing promotion keeps the pawn's value", "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8", 0, 4},
        {"promotion push onto a guarded square", "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", 0, -1},
        {"king takes a defended pawn", "4k3/8/8/8/8/4p3/3p4/4K3 w - - 0 1", "e1d2", 0, -998},
        {"lone rook attacked by a bishop", "4k3/8/5b2/8/3R4/8/8/4K3 w - - 0 1", "d4d4", 0, -5},
        {"rook attacked by a bishop, guarded by a pawn", "4k3/8/5b2/8/3R4/2P5/8/4K3 w - - 0 1", "d4d4", 0, -2},
        {"piece standing safe", "4k3/8/8/8/3R4/8/8/4K3 w - - 0 1", "d4d4", 0, 0},
        // Black's bishop on b2 is the lower one and c3 blocks it, so f6 is never asked.
        {"blocked lower bishop passes the bishops", "7k/8/5b2/8/3n4/2N1P3/1b6/7K w - - 0 1", "e3d4", 0, 3,
         false},
        {"blocked lower bishop, the rook comes next", "3r3k/8/5b2/8/3n4/2N1P3/1b6/3R3K w - - 0 1", "e3d4", 0, 3,
         false},
        {"lower bishop clear, the higher blocked", "7k/8/5b2/4N3/3n4/4P3/1b6/7K w - - 0 1", "e3d4", 0, 2,
         false},
        // Rook d8 waits behind the queen; the recapturing queen counts 10: 1 - 999 + 10 - 5.
        {"king capture answered by queen, rook and x-ray rook", "3r3k/3q4/8/8/8/8/R2p4/4K3 w - - 0 1", "e1d2",
         0, -993},
        {"no piece on the origin", "4k3/8/8/3n4/8/8/8/4K3 w - - 0 1", "e4d5", 0, 3},
        {"other side wins an undefended queen", "4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1", "e4d5", 1, 9},
        {"other side wins a defended queen", "4k3/8/2p5/3q4/4P3/8/8/4K3 b - - 0 1", "e4d5", 1, 8},
        {"side to move is not the capturer", "4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1", "e4d5", 0, 0},
    };
    checkCases(cases, int(std::size(cases)), see);
}

TEST_F(Exchange, ThreatExchangeUsesItsOwnFirstColumn) {
    static const ExchangeCase cases[] = {
        {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, 6},
        {"queen takes pawn defended by pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, -15},
        {"rook takes pawn held by queen, second rook behind", "3qk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 0,
         2},
        {"rook takes pawn held by queen, no second rook", "3qk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, -7},
        {"knight to a square a pawn guards", "4k3/8/8/4p3/8/1N6/8/4K3 w - - 0 1", "b3d4", 0, -6},
        {"undefended knight attacked by a pawn", "4k3/8/8/4p3/3N4/8/8/4K3 w - - 0 1", "d4d4", 0, -6},
        {"rook traded by a rook, pawn recaptures", "3r3k/8/8/8/3R4/2P5/8/K7 w - - 0 1", "d4d4", 0, -4},
        {"hanging queen", "4k3/8/8/4p3/3Q4/8/8/4K3 w - - 0 1", "d4d4", 0, -17},
    };
    checkCases(cases, int(std::size(cases)), threatExchange);
}

// ---------------------------------------------------------------------------------------------
// The referee: the capture rules replayed on a plain square array with coordinate geometry and
// ray walking, and the value found by trying both choices (stop or capture) at every turn.

constexpr int Empty = -1;
constexpr int Later[7] = {0, 1, 3, 3, 5, 10, 999};

struct Board {
    int cell[64];  // Empty, or colour * 8 + kind
};

int colourOf(int cell) { return cell >> 3; }
int kindOf(int cell) { return cell & 7; }

// Does a piece of this kind and colour on sq attack to on an empty board?
bool reaches(int kind, int colour, int sq, int to) {
    int df = fileOf(to) - fileOf(sq), dr = rankOf(to) - rankOf(sq);
    int af = std::abs(df), ar = std::abs(dr);
    bool diagonal = af == ar && af != 0;
    bool straight = (af == 0) != (ar == 0);
    switch (kind) {
    case Pawn: return af == 1 && dr == (colour == White ? 1 : -1);
    case Knight: return (af == 1 && ar == 2) || (af == 2 && ar == 1);
    case Bishop: return diagonal;
    case Rook: return straight;
    case Queen: return diagonal || straight;
    case King: return std::max(af, ar) == 1;
    default: return false;
    }
}

struct Referee {
    int to;
    bool present[64];    // occupancy as the exchange goes on
    bool available[64];  // attackers not yet used (either colour)
    const Board* board;
    int longest;  // captures in the deepest line tried

    // A slider on sq is blocked when some square strictly between it and the target is occupied.
    bool blocked(int sq) const {
        int df = (fileOf(to) > fileOf(sq)) - (fileOf(to) < fileOf(sq));
        int dr = (rankOf(to) > rankOf(sq)) - (rankOf(to) < rankOf(sq));
        for (int s = sq + df + 8 * dr; s != to; s += df + 8 * dr)
            if (present[s]) return true;
        return false;
    }

    // side's next capturer, -1 when none.
    int pick(int side) const {
        for (int kind = Pawn; kind <= King; kind++) {
            for (int sq = 0; sq < 64; sq++) {
                int c = board->cell[sq];
                if (!available[sq] || colourOf(c) != side || kindOf(c) != kind) continue;
                if (kind >= Bishop && kind <= Queen && blocked(sq)) break;
                return sq;
            }
        }
        return -1;
    }

    // Best result for side, to move with `balance` in hand and a piece worth onTarget to take.
    int best(int side, int onTarget, int balance, int depth) {
        longest = std::max(longest, depth);
        int sq = pick(side);
        if (sq < 0) return balance;
        available[sq] = present[sq] = false;
        int capture = -best(side ^ 1, Later[kindOf(board->cell[sq])], -(balance + onTarget), depth + 1);
        available[sq] = present[sq] = true;
        return std::max(balance, capture);
    }
};

int refereeExchange(const Board& b, int ctm, int from, int to, int sideFlag, const int32_t* first,
                    int* longest) {
    int us = (ctm ^ sideFlag) & 1, them = us ^ 1;
    Referee r{};
    r.to = to;
    r.board = &b;
    for (int sq = 0; sq < 64; sq++) {
        int c = b.cell[sq];
        r.present[sq] = c != Empty && sq != from && sq != to;
        r.available[sq] = c != Empty && reaches(kindOf(c), colourOf(c), sq, to)
                       && !(colourOf(c) == us && sq == from) && !(colourOf(c) == them && sq == to);
    }
    auto firstValue = [&](int sq, int colour) {
        int c = b.cell[sq];
        return c != Empty && colourOf(c) == colour ? first[kindOf(c)] : 0;
    };
    int victim = from == to ? 0 : firstValue(to, them);
    int result = -r.best(them, firstValue(from, us), -victim, 1);
    *longest = r.longest;
    return result;
}

Position positionOf(const Board& b, int ctm) {
    Position pos{};
    for (int sq = 0; sq < 64; sq++) {
        int c = b.cell[sq];
        if (c == Empty) continue;
        pos.pieces[colourOf(c)][kindOf(c)] |= bit(sq);
        pos.pieces[colourOf(c)][Occupied] |= bit(sq);
    }
    pos.ctm = ctm;
    return pos;
}

// A crowded exchange: up to a dozen pieces of both colours aimed at one square on an empty
// board, so that sliders stand behind each other and behind other pieces, plus a few bystanders
// that may block lines. The origin is usually an attacker of the moving side, sometimes the
// target itself, sometimes any square at all.
struct Situation {
    Board board;
    int ctm, sideFlag, from, to;
};

Situation randomSituation(std::mt19937& rng) {
    auto below = [&](int n) { return int(rng() % unsigned(n)); };
    Situation s;
    for (int& c : s.board.cell) c = Empty;
    s.ctm = below(4);
    s.sideFlag = below(2);
    s.to = below(64);
    const int us = (s.ctm ^ s.sideFlag) & 1;
    bool hasKing[2] = {false, false};

    auto place = [&](int colour, int kind, int sq) {
        s.board.cell[sq] = colour * 8 + kind;
        if (kind == King) hasKing[colour] = true;
    };
    constexpr int Kinds[12] = {Pawn, Pawn, Knight, Knight, Bishop, Bishop,
                               Rook, Rook, Queen,  Queen,  King,   Pawn};
    int attackers = 2 + below(11);
    for (int n = 0; n < attackers; n++) {
        int colour = below(2), kind = Kinds[below(12)];
        if (kind == King && hasKing[colour]) kind = Bishop;
        for (int tries = 0; tries < 40; tries++) {
            int sq = below(64);
            if (sq != s.to && s.board.cell[sq] == Empty && reaches(kind, colour, sq, s.to)) {
                place(colour, kind, sq);
                break;
            }
        }
    }
    int bystanders = below(6);
    for (int n = 0; n < bystanders; n++) {
        int sq = below(64);
        if (sq != s.to && s.board.cell[sq] == Empty) place(below(2), Pawn + below(5), sq);
    }

    int roll = below(20);
    if (roll < 3) {  // the question "what do I lose here?"
        s.from = s.to;
        place(us, Pawn + below(5), s.to);
        return s;
    }
    if (below(5) > 0) place(us ^ 1, Pawn + below(roll == 3 ? 6 : 5), s.to);
    s.from = below(64);
    if (roll >= 5) {
        int choices[64], count = 0;
        for (int sq = 0; sq < 64; sq++) {
            int c = s.board.cell[sq];
            if (c != Empty && colourOf(c) == us && sq != s.to && reaches(kindOf(c), us, sq, s.to))
                choices[count++] = sq;
        }
        if (count) s.from = choices[below(count)];
    }
    if (s.from == s.to) s.from = (s.to + 1) & 63;
    return s;
}

// The single pass with cut-offs must give exactly the value of the full minimax over the same
// capture order, in both value columns.
TEST_F(Exchange, AgreesWithMinimaxOnRandomCaptureSequences) {
    std::mt19937 rng(20240611);
    int deep = 0;
    for (int n = 0; n < 40000; n++) {
        Situation s = randomSituation(rng);
        Position pos = positionOf(s.board, s.ctm);
        Move move = makeMoveWord(s.from, s.to);
        int longest = 0;
        int expected = refereeExchange(s.board, s.ctm, s.from, s.to, s.sideFlag, SeeValue, &longest);
        deep += longest >= 4;
        ASSERT_EQ(see(pos, move, s.sideFlag), expected)
            << "case " << n << " move " << s.from << "->" << s.to << " flag " << s.sideFlag;

        int threatExpected = refereeExchange(s.board, s.ctm, s.from, s.to, s.sideFlag, ThreatValue, &longest);
        ASSERT_EQ(threatExchange(pos, move, s.sideFlag), threatExpected) << "threat case " << n;
    }
    // The corpus must really exercise long sequences, not just single captures.
    EXPECT_GT(deep, 5000);
}

}  // namespace

// A capture of a piece worth at least the capturer never comes out below zero (its side may stop
// after any recapture): the move picker leaves the exchange unworked for such captures.
TEST_F(Exchange, TakingAtLeastTheCapturersWorthNeverLoses) {
    int checked = 0;
    for (const PerftCase& c : classicPerftCases()) {
        walkTree(fenPosition(c.fen), std::min(c.walkDepth, 3), [&](const Position& pos, int) {
            const int us = sideToMove(pos);
            forEachLegalMove(pos, [&](Move m, const Position&) {
                const int victim = kindOn(pos, us ^ 1, moveTo(m));
                if (victim == NoPiece || moveKind(m) > DoublePush) return;
                if (SeeValue[victim] < SeeValue[kindOn(pos, us, moveFrom(m))]) return;
                checked++;
                EXPECT_GE(see(pos, m, 0), 0) << moveString(m);
            });
        });
    }
    EXPECT_GT(checked, 10000);
}
