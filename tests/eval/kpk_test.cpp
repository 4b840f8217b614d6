#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "eval/kpk.h"
#include "eval/kpk_build.h"

namespace {

// A position holding only the two kings and one pawn of pawnColour, toMove to play.
Position kpkPosition(int whiteKing, int blackKing, int pawn, int pawnColour, int toMove) {
    Position pos{};
    pos.pieces[White][King] = bit(whiteKing);
    pos.pieces[Black][King] = bit(blackKing);
    pos.pieces[pawnColour][Pawn] = bit(pawn);
    for (int c = White; c <= Black; c++) pos.pieces[c][Occupied] = pos.pieces[c][Pawn] | pos.pieces[c][King];
    pos.ctm = toMove;
    return pos;
}

// ---------------------------------------------------------------------------------------------
// An independent referee, written on the real board in 0x88 squares (rank * 16 + file) with
// its own move generation: the pawn of either colour moves the way it does in a game.

int to88(int sq) { return rankOf(sq) * 16 + fileOf(sq); }
int from88(int s) { return (s >> 4) * 8 + (s & 7); }
bool onBoard(int s) { return !(s & 0x88); }
bool touching(int a, int b) {
    return a != b && std::abs((a >> 4) - (b >> 4)) <= 1 && std::abs((a & 7) - (b & 7)) <= 1;
}

constexpr int KingDirs[8] = {1, -1, 16, -16, 15, 17, -15, -17};
constexpr int RookDirs[4] = {1, -1, 16, -16};
constexpr int BishopDirs[4] = {15, 17, -15, -17};

// Does a queen or rook on from reach target, with blocker the only other man in the way?
bool slides(bool queen, int from, int target, int blocker) {
    for (int i = 0; i < (queen ? 8 : 4); i++) {
        int dir = i < 4 ? RookDirs[i] : BishopDirs[i - 4];
        for (int s = from + dir; onBoard(s) && s != blocker; s += dir)
            if (s == target) return true;
    }
    return false;
}

// Queen (or rook) on piece, stronger king on king, the lone king on lone to move: the stronger
// side wins unless the lone king takes the piece or is stalemated. (KingAndHeavyPieceAgainstKing
// checks this claim against a full solution of those endings.)
bool heavyPieceWins(bool queen, int piece, int king, int lone) {
    if (touching(lone, piece) && !touching(king, piece)) return false;
    if (slides(queen, piece, lone, king)) return true;
    for (int dir : KingDirs) {
        int to = lone + dir;
        if (onBoard(to) && to != piece && !touching(to, king) && !slides(queen, piece, to, king)) return true;
    }
    return false;
}

struct Kpk {
    int colour;            // colour of the pawn's side
    int king, pawn, lone;  // 0x88 squares: that side's king, its pawn, the other king
    bool pawnSideToMove;
};

bool pawnHits(const Kpk& s, int target) {
    int ahead = s.pawn + (s.colour == White ? 16 : -16);
    return target == ahead + 1 || target == ahead - 1;
}

int memoIndex(const Kpk& s) {
    return ((((s.colour * 2 + s.pawnSideToMove) * 64 + from88(s.king)) * 64 + from88(s.pawn)) * 64)
         + from88(s.lone);
}

// Bounds learnt so far for each position: won within WonWithin[i] plies, not won within
// NotWonWithin[i] plies (the win is the pawn side's; plies count both sides' moves).
int8_t WonWithin[1 << 20], NotWonWithin[1 << 20];

void clearMemo() {
    std::memset(WonWithin, 127, sizeof WonWithin);
    std::memset(NotWonWithin, -1, sizeof NotWonWithin);
}

// Can the pawn's side force a safe promotion within plies half-moves?
bool winsWithin(const Kpk& s, int plies) {
    int i = memoIndex(s);
    if (plies >= WonWithin[i]) return true;
    if (plies <= NotWonWithin[i]) return false;
    bool won = false;
    if (s.pawnSideToMove) {
        for (int dir : KingDirs) {
            Kpk next = s;
            next.king += dir;
            next.pawnSideToMove = false;
            if (plies > 0 && onBoard(next.king) && next.king != s.pawn && !touching(next.king, s.lone)
                && winsWithin(next, plies - 1)) {
                won = true;
                break;
            }
        }
        int dir = s.colour == White ? 16 : -16;
        int lastRank = s.colour == White ? 7 : 0, firstRank = s.colour == White ? 1 : 6;
        int step = s.pawn + dir;
        if (!won && plies > 0 && step != s.king && step != s.lone) {
            Kpk next = s;
            next.pawnSideToMove = false;
            next.pawn = step;
            if ((step >> 4) == lastRank)
                won = heavyPieceWins(true, step, s.king, s.lone) || heavyPieceWins(false, step, s.king, s.lone);
            else won = winsWithin(next, plies - 1);
            next.pawn = step + dir;
            if (!won && (s.pawn >> 4) == firstRank && next.pawn != s.king && next.pawn != s.lone)
                won = winsWithin(next, plies - 1);
        }
    } else {
        int replies = 0;
        won = true;
        for (int dir : KingDirs) {
            Kpk next = s;
            next.lone += dir;
            next.pawnSideToMove = true;
            if (!onBoard(next.lone) || touching(next.lone, s.king) || pawnHits(s, next.lone)) continue;
            replies++;
            if (next.lone == s.pawn || plies == 0 || !winsWithin(next, plies - 1)) {
                won = false;
                break;
            }
        }
        if (!replies) won = pawnHits(s, s.lone);  // mate wins, stalemate draws
    }
    if (won) WonWithin[i] = int8_t(plies);
    else NotWonWithin[i] = int8_t(plies);
    return won;
}

// Well beyond the longest forced promotion of the ending (38 plies), so that "not within" means
// "never".
constexpr int SearchHorizon = 80;

bool legal(const Kpk& s) {
    if (s.king == s.lone || s.king == s.pawn || s.lone == s.pawn || touching(s.king, s.lone)) return false;
    return !(s.pawnSideToMove && pawnHits(s, s.lone));
}

Position toPosition(const Kpk& s) {
    int them = 1 - s.colour;
    int toMove = s.pawnSideToMove ? s.colour : them;
    int white = s.colour == White ? s.king : s.lone;
    int black = s.colour == White ? s.lone : s.king;
    return kpkPosition(from88(white), from88(black), from88(s.pawn), s.colour, toMove);
}

struct KnownValue {
    int whiteKing, blackKing, pawn, pawnColour, toMove, value;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(Kpk, EvalKnownPositions) {
    const KnownValue cases[] = {
        {E6, E8, E5, White, White, 404},  // opposition in front of the pawn wins either way
        {E6, E8, E5, White, Black, 404},
        {E5, E7, E4, White, White, 3},    // the defender takes the opposition
        {E5, E7, E4, White, Black, 388},  // ... unless it must give way
        {A6, A8, A5, White, White, 3},    // rook pawn: the corner holds
        {A6, A8, A5, White, Black, 3},
        {H1, H8, A7, White, White, 436},  // the pawn runs away from both kings
        {H1, H8, A7, White, Black, 436},  // ... with either side to move
        {E2, E4, E5, Black, Black, -3},   // the second pair seen from black
        {E2, E4, E5, Black, White, -388},
        {D6, D8, D5, White, White, 404},  // files a-d, read directly
        {D6, D8, D5, White, Black, 404},
        {H6, H8, H5, White, Black, 3},
        {A2, E5, H2, Black, Black, -436},  // black pawn one step from promotion, out of reach
    };
    for (const KnownValue& c : cases) {
        Position pos = kpkPosition(c.whiteKing, c.blackKing, c.pawn, c.pawnColour, c.toMove);
        EXPECT_EQ(evalKPK(pos), c.value) << "white king " << c.whiteKing << ", black king " << c.blackKing
                                         << ", pawn " << c.pawn << ", to move " << c.toMove;
    }
}

// Turning the board upside down and swapping the colours negates the value; mirroring the files
// keeps it. Checked for every placement on the real board, both sides to move.
TEST(Kpk, EvalSymmetries) {
    int checked = 0;
    for (int pawn = A2; pawn <= H7; pawn++)
        for (int whiteKing = 0; whiteKing < 64; whiteKing++)
            for (int blackKing = 0; blackKing < 64; blackKing++)
                for (int toMove = White; toMove <= Black; toMove++) {
                    Kpk s{White, to88(whiteKing), to88(pawn), to88(blackKing), toMove == White};
                    if (!legal(s)) continue;
                    int value = evalKPK(kpkPosition(whiteKing, blackKing, pawn, White, toMove));
                    int flipped =
                        evalKPK(kpkPosition(blackKing ^ 56, whiteKing ^ 56, pawn ^ 56, Black, 1 - toMove));
                    int mirrored = evalKPK(kpkPosition(whiteKing ^ 7, blackKing ^ 7, pawn ^ 7, White, toMove));
                    ASSERT_EQ(flipped, -value) << whiteKing << " " << blackKing << " " << pawn << " " << toMove;
                    ASSERT_EQ(mirrored, value) << whiteKing << " " << blackKing << " " << pawn << " " << toMove;
                    ASSERT_TRUE(value == 3 || value == 340 + 16 * rankOf(pawn)) << value;
                    checked++;
                }
    EXPECT_GT(checked, 300000);
}

// The committed table is exactly what the analysis produces today.
TEST(Kpk, CommittedTableMatchesAnalysis) {
    static uint8_t table[KpkBytes];
    int wins = buildKPK(table);
    int count = 0;
    for (int i = 0; i < KpkBytes; i++) count += popcount(table[i]);
    EXPECT_EQ(wins, count);
    for (int i = 0; i < KpkBytes; i++) ASSERT_EQ(table[i], kpkBitbase[i]) << "byte " << i;
}

// Placements that cannot occur in a game read as draws; probing uses exactly the documented
// bit numbering (files a-d, pawn moving down, m = 1 when the pawn's side is to move).
TEST(Kpk, ImpossiblePlacementsHoldZero) {
    for (int bitNumber = 0; bitNumber < KpkPositions; bitNumber++) {
        int m = bitNumber & 1, weakKing = (bitNumber >> 1) & 63, strongKing = (bitNumber >> 7) & 63;
        int pawnIndex = bitNumber >> 13;
        int pawn = makeSquare(pawnIndex % 4, pawnIndex / 4 + 1);
        int set = (kpkBitbase[bitNumber / 8] >> (bitNumber % 8)) & 1;
        ASSERT_EQ(probeKPK(strongKing, pawn, weakKing, 1 - m), set) << bitNumber;
        // In the frame the pawn moves down, so the colour whose pawns run towards rank 1.
        Kpk s{Black, to88(strongKing), to88(pawn), to88(weakKing), m == 1};
        if (!legal(s)) {
            ASSERT_EQ(set, 0) << bitNumber;
        }
    }
}

// Every legal placement on the real board, both colours and all files, gets the same verdict
// from evalKPK as from the referee's forward search (the memo makes the whole sweep cheap).
TEST(Kpk, AgreesWithForwardSearch) {
    clearMemo();
    int legalCount = 0, wins = 0;
    for (int colour = White; colour <= Black; colour++)
        for (int pawn = A2; pawn <= H7; pawn++)
            for (int king = 0; king < 64; king++)
                for (int lone = 0; lone < 64; lone++)
                    for (int toMove = 0; toMove < 2; toMove++) {
                        Kpk s{colour, to88(king), to88(pawn), to88(lone), toMove == 1};
                        if (!legal(s)) continue;
                        legalCount++;
                        bool won = winsWithin(s, SearchHorizon);
                        int sign = colour == White ? 1 : -1;
                        int ranks = colour == White ? rankOf(pawn) : 7 - rankOf(pawn);
                        ASSERT_EQ(evalKPK(toPosition(s)), sign * (won ? 340 + 16 * ranks : 3))
                            << "pawn side " << colour << ", its king " << king << ", pawn " << pawn
                            << ", lone king " << lone << ", pawn side to move " << s.pawnSideToMove;
                        wins += won;
                    }
    // Four images (two colours, two file mirrors) of the frame's 165676 legal placements, of
    // which 111282 are won.
    EXPECT_EQ(legalCount, 4 * 165676);
    EXPECT_GT(wins, legalCount / 2);
}

namespace {

// Full solution of king and queen (or rook) against king, by repeated sweeps until nothing
// changes: HeavyWon[heavy side to move][its king][its piece][lone king], squares 0..63.
uint8_t HeavyWon[2][64][64][64];

bool heavyLegal(bool queen, int toMove, int king, int piece, int lone) {
    if (king == piece || king == lone || piece == lone || touching(king, lone)) return false;
    return !(toMove && slides(queen, piece, lone, king));
}

void solveHeavy(bool queen) {
    std::memset(HeavyWon, 0, sizeof HeavyWon);
    for (bool changed = true; changed;) {
        changed = false;
        for (int k = 0; k < 64; k++)
            for (int p = 0; p < 64; p++)
                for (int l = 0; l < 64; l++)
                    for (int toMove = 0; toMove < 2; toMove++) {
                        int king = to88(k), piece = to88(p), lone = to88(l);
                        if (HeavyWon[toMove][k][p][l] || !heavyLegal(queen, toMove, king, piece, lone))
                            continue;
                        bool won = false;
                        if (toMove) {
                            for (int dir : KingDirs) {
                                int to = king + dir;
                                if (onBoard(to) && to != piece && !touching(to, lone)
                                    && HeavyWon[0][from88(to)][p][l])
                                    won = true;
                            }
                            for (int i = 0; i < (queen ? 8 : 4); i++) {
                                int dir = i < 4 ? RookDirs[i] : BishopDirs[i - 4];
                                for (int to = piece + dir; onBoard(to) && to != king && to != lone; to += dir)
                                    if (HeavyWon[0][k][from88(to)][l]) won = true;
                            }
                        } else {
                            int replies = 0;
                            won = true;
                            for (int dir : KingDirs) {
                                int to = lone + dir;
                                if (!onBoard(to) || touching(to, king)) continue;
                                if (to != piece && slides(queen, piece, to, king)) continue;
                                replies++;
                                if (to == piece || !HeavyWon[1][k][p][from88(to)]) won = false;
                            }
                            if (!replies) won = slides(queen, piece, lone, king);  // mate, else stalemate
                        }
                        if (won) {
                            HeavyWon[toMove][k][p][l] = 1;
                            changed = true;
                        }
                    }
    }
}

}  // namespace

// The rule the promotion rests on: with queen or rook against the lone king, the stronger side
// to move always wins, and with the lone king to move it wins unless the king takes the piece or
// is stalemated.
TEST(Kpk, KingAndHeavyPieceAgainstKing) {
    for (bool queen : {true, false}) {
        solveHeavy(queen);
        for (int k = 0; k < 64; k++)
            for (int p = 0; p < 64; p++)
                for (int l = 0; l < 64; l++) {
                    if (heavyLegal(queen, 1, to88(k), to88(p), to88(l))) {
                        ASSERT_TRUE(HeavyWon[1][k][p][l]) << queen << " " << k << " " << p << " " << l;
                    }
                    if (heavyLegal(queen, 0, to88(k), to88(p), to88(l))) {
                        ASSERT_EQ(HeavyWon[0][k][p][l], heavyPieceWins(queen, to88(p), to88(k), to88(l)))
                            << queen << " " << k << " " << p << " " << l;
                    }
                }
    }
}
