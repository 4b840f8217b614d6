#include "eval/kpk_build.h"

#include <cstdlib>
#include <cstring>

namespace {

// Everything here is in the table's frame: the strong pawn moves from rank r to rank r - 1 and
// promotes on rank 1 (rank index 0).

int distance(int a, int b) {
    int df = std::abs(fileOf(a) - fileOf(b));
    int dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

bool pawnAttacks(int pawn, int sq) {
    return rankOf(sq) == rankOf(pawn) - 1 && std::abs(fileOf(sq) - fileOf(pawn)) == 1;
}

// Squares a king on sq can step to, written into out; returns how many.
int kingSteps(int sq, int* out) {
    int n = 0;
    for (int dr = -1; dr <= 1; dr++)
        for (int df = -1; df <= 1; df++) {
            int f = fileOf(sq) + df, r = rankOf(sq) + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) out[n++] = makeSquare(f, r);
        }
    return n;
}

// Does a queen (diagonals too) or rook on from attack target, with only blocker in the way?
bool sliderAttacks(bool queen, int from, int target, int blocker) {
    int df = fileOf(target) - fileOf(from), dr = rankOf(target) - rankOf(from);
    if (from == target) return false;
    bool straight = df == 0 || dr == 0;
    bool diagonal = std::abs(df) == std::abs(dr);
    if (!straight && !(queen && diagonal)) return false;
    int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
    for (int sq = from + step; sq != target; sq += step)
        if (sq == blocker) return false;
    return true;
}

// The pawn has just promoted on sq, weak side to move. King and queen (or rook) against king is
// won whenever the stronger side is to move, so the promotion wins unless the weak king can take
// the new piece or has no move while not in check. A rook is tried when the queen stalemates.
bool promotionWins(int sq, int strongKing, int weakKing) {
    if (distance(weakKing, sq) == 1 && distance(strongKing, sq) > 1) return false;
    int steps[8];
    int n = kingSteps(weakKing, steps);
    for (int queen = 1; queen >= 0; queen--) {
        if (sliderAttacks(queen, sq, weakKing, strongKing)) return true;  // check: mate or a reply
        for (int i = 0; i < n; i++) {
            int to = steps[i];
            // The weak king no longer blocks its own line once it steps along it.
            if (to != sq && distance(to, strongKing) > 1 && !sliderAttacks(queen, sq, to, strongKing))
                return true;
        }
    }
    return false;
}

bool isWon(const uint8_t* table, int index) { return (table[index >> 3] >> (index & 7)) & 1; }

bool legalPlacement(int pawn, int strongKing, int weakKing, int strongToMove) {
    if (strongKing == pawn || weakKing == pawn || distance(strongKing, weakKing) < 2) return false;
    return !(strongToMove && pawnAttacks(pawn, weakKing));
}

// Strong side to move: some move reaches promotion that wins or a position already known won.
bool strongWins(const uint8_t* table, int pawn, int strongKing, int weakKing) {
    int steps[8];
    int n = kingSteps(strongKing, steps);
    for (int i = 0; i < n; i++) {
        int to = steps[i];
        if (to != pawn && distance(to, weakKing) > 1 && isWon(table, kpkIndex(to, pawn, weakKing, 0)))
            return true;
    }
    int push = pawn - 8;
    if (push == strongKing || push == weakKing) return false;
    if (rankOf(push) == 0) return promotionWins(push, strongKing, weakKing);
    if (isWon(table, kpkIndex(strongKing, push, weakKing, 0))) return true;
    int jump = pawn - 16;
    return rankOf(pawn) == 6 && jump != strongKing && jump != weakKing
        && isWon(table, kpkIndex(strongKing, jump, weakKing, 0));
}

// Weak side to move: every reply reaches a won position and none takes the pawn. Without a reply
// the weak king is mated (won) or stalemated (drawn).
bool weakLoses(const uint8_t* table, int pawn, int strongKing, int weakKing) {
    int steps[8];
    int n = kingSteps(weakKing, steps);
    int replies = 0;
    for (int i = 0; i < n; i++) {
        int to = steps[i];
        if (distance(to, strongKing) < 2 || pawnAttacks(pawn, to)) continue;
        if (to == pawn) return false;  // the pawn is undefended and falls
        if (!isWon(table, kpkIndex(strongKing, pawn, to, 1))) return false;
        replies++;
    }
    return replies > 0 || pawnAttacks(pawn, weakKing);
}

}  // namespace

int buildKPK(uint8_t* table) {
    std::memset(table, 0, KpkBytes);
    int wins = 0;
    // Pawn moves only lead to lower ranks, so each pawn square is settled once the squares below
    // it are: there only king moves remain, repeated until nothing changes.
    for (int rank = 1; rank <= 6; rank++)
        for (int file = 0; file < 4; file++) {
            int pawn = makeSquare(file, rank);
            for (bool changed = true; changed;) {
                changed = false;
                for (int strongKing = 0; strongKing < 64; strongKing++)
                    for (int weakKing = 0; weakKing < 64; weakKing++)
                        for (int m = 0; m < 2; m++) {
                            int index = kpkIndex(strongKing, pawn, weakKing, m);
                            if (isWon(table, index) || !legalPlacement(pawn, strongKing, weakKing, m)) continue;
                            if (m ? strongWins(table, pawn, strongKing, weakKing)
                                  : weakLoses(table, pawn, strongKing, weakKing)) {
                                table[index >> 3] |= uint8_t(1 << (index & 7));
                                wins++;
                                changed = true;
                            }
                        }
            }
        }
    return wins;
}
