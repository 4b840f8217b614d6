#include "movegen/picker.h"

#include "board/move.h"
#include "frame/error.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "movegen/tactical.h"
#include "movegen/validity.h"

namespace {

enum Stage : int {
    StageHash = 1,
    StageCaptures = 2,
    StageKiller1 = 3,
    StageKiller2 = 4,
    StageQuiets = 5,
    StageEvasions = 6,
    StageCapturesChecks = 7,
    StageBad = 8,
    StageEnd = 9,
};

// Rows are indexed by PickerMode, so their order must follow that enum. Each row has to finish
// with StageEnd, which stops the index before the zero-filled tail. The two middle rows have no
// StageBad, so captures put aside there are never handed out.
constexpr int StageTable[4][10] = {
    {StageHash, StageCaptures, StageKiller1, StageKiller2, StageQuiets, StageBad, StageEnd},
    {StageHash, StageCapturesChecks, StageEnd},
    {StageHash, StageCaptures, StageEnd},
    {StageEvasions, StageBad, StageEnd},
};

constexpr int HashScore = 30000;
constexpr int PromotionScore = 29998;
// Equal to a pawn taking a pawn in captureScore, 2 * (8 * 1 - 1) = 14. It has to be given
// separately because the target square of an en passant capture is empty and would score 0.
constexpr int EnPassantScore = 14;

// Orders by most valuable victim, then by least valuable attacker: the factor 8 exceeds the
// highest attacker kind, 6, so the attacker only breaks ties. A pawn taking a queen gets 2 * (40 -
// 1) = 78, a queen taking a pawn 2 * (8 - 5) = 6. Zero is left to mean that nothing is taken.
inline int captureScore(const Position& pos, Move m) {
    const int us = pos.ctm & 1;
    const int victim = kindOn(pos, us ^ 1, moveTo(m));
    if (victim == NoPiece) return 0;
    return 2 * (8 * victim - kindOn(pos, us, moveFrom(m)));
}

// The score occupies bits 16-31 above the move word and must fit a signed 16-bit number.
inline Move withScore(Move m, int score) { return moveBits(m) | (Move(uint16_t(int16_t(score))) << 16); }
inline int scoreOf(Move m) { return int16_t(uint16_t(m >> 16)); }

// Whether a capture scored by captureScore takes a piece worth at least its capturer (by the
// exchange's values, where knight and bishop are alike). Such a capture never comes out below
// zero, since its side may stop after any recapture having lost at most what it won, so the
// picker need not work the exchange out. Every other score (no capture, the hash move, a killer's
// bonus) answers false.
inline bool takesAtLeastItsWorth(int score) {
    // The bounds are 4 (king takes pawn) and 78 (pawn takes queen), which leaves out the killer
    // bonuses 2 and 1 below and the hash and promotion scores above.
    if (score < 2 * (8 * Pawn - King) || score > 2 * (8 * Queen - Pawn) || (score & 1)) return false;
    const int half = score / 2;  // 8 x victim - attacker, the attacker 1 to 6
    // Adding 7 before the division undoes the attacker's subtraction. Queen takes rook has half =
    // 32 - 5 = 27, so victim = 34 / 8 = 4 and attacker = 32 - 27 = 5.
    const int victim = (half + King + 1) / 8;
    const int attacker = 8 * victim - half;
    return victim >= attacker || (victim == Knight && attacker == Bishop);
}

// Stable insertion sort of list[from..to) by descending score.
void sortByScore(Move* list, int from, int to) {
    for (int i = from + 1; i < to; i++) {
        const Move m = list[i];
        const int s = scoreOf(m);
        int j = i;
        // The strict comparison leaves equal scores in generation order.
        for (; j > from && scoreOf(list[j - 1]) < s; j--) list[j] = list[j - 1];
        list[j] = m;
    }
}

void scoreCaptures(MovePicker& p) {
    const Position& pos = *p.position;
    for (int i = 0; i < p.count; i++) {
        const Move m = p.moves[i];
        int score;
        if (m == p.hashMove) score = HashScore;
        else if (isPromotion(m)) score = PromotionScore;
        else if (moveKind(m) == EnPassant) score = EnPassantScore;
        else score = captureScore(pos, m);
        p.moves[i] = withScore(m, score);
    }
}

// Evasions and captures-with-checks test en passant first, then the hash move, then promotion.
void scoreTactical(MovePicker& p, bool killerBonus) {
    const Position& pos = *p.position;
    for (int i = 0; i < p.count; i++) {
        const Move m = p.moves[i];
        int score;
        if (moveKind(m) == EnPassant) score = EnPassantScore;
        else if (m == p.hashMove) score = HashScore;
        else if (isPromotion(m)) score = PromotionScore;
        else {
            score = captureScore(pos, m);
            // Killers rank above the other quiet evasions but below every capture of a pawn or
            // better, whose score is at least 4.
            if (score == 0 && killerBonus) {  // a non-capture
                if (m == p.killer1) score = 2;
                else if (m == p.killer2) score = 1;
            }
        }
        p.moves[i] = withScore(m, score);
    }
}

// The signed history's sum for each quiet move, halved to fit the score's 16 bits.
void scoreQuietsSigned(MovePicker& p, int from) {
    const Position& pos = *p.position;
    const int us = pos.ctm & 1;
    const SignedHistory& h = *p.signedHistory;
    for (int i = from; i < p.count; i++) {
        const Move m = p.moves[i];
        const int f = moveFrom(m), t = moveTo(m);
        const int slot = continuationSlot(us, kindOn(pos, us, f), t);
        int score = h.butterfly[us][f][t];
        for (const int16_t* row : p.continuation)
            if (row) score += row[slot];
        p.moves[i] = withScore(m, score / 2);
    }
}

void scoreQuiets(MovePicker& p, int from) {
    if (p.signedHistory) {
        scoreQuietsSigned(p, from);
        return;
    }
    const Position& pos = *p.position;
    const int us = pos.ctm & 1;
    const HistoryTable& h = *p.history;
    for (int i = from; i < p.count; i++) {
        const Move m = p.moves[i];
        const int f = moveFrom(m), t = moveTo(m);
        const int kind = kindOn(pos, us, f);
        const HistoryCounts& counts = h.counts[us][kind][f][t];
        const long double good = (long double)counts.good;
        const long double bad = (long double)counts.bad;
        p.moves[i] = withScore(m, int(32000.0L * good / (good + bad + 0.1L)));
    }
}

// A stage of tactical moves, count of them generated into the list: scored (as evasions or as
// captures and checks) and sorted, none set aside as bad yet.
void fillTactical(MovePicker& p, int count, bool evasions) {
    p.count = count;
    p.badCount = 0;
    scoreTactical(p, evasions);
    sortByScore(p.moves, 0, p.count);
}

// Serves a single stored move (hash move or killer): 0 when the stage is empty.
Move serveStored(MovePicker& p, Move& field) {
    const Move m = field;
    if (m == 0) return 0;
    if (moveKind(m) == EnPassant) {
        // Clearing the field leaves en passant to the generating stages. It is not put in tried,
        // so it is not skipped there, and it no longer matches as the hash move when scored.
        field = 0;
        return 0;
    }
    // Recorded before the validity test, so a stored move counts as tried even when it is not
    // playable here.
    p.tried[p.tc++] = m;
    return moveIsValid(*p.position, m) ? m : 0;
}

}  // namespace

void pickerInit(const Position& pos, MovePicker& picker, int mode, Move hashMove, Move killer1, Move killer2,
                const HistoryTable& history) {
    picker.position = &pos;
    picker.history = &history;
    picker.signedHistory = nullptr;
    picker.mode = mode;
    picker.stageIndex = 0;
    picker.stage = 0;
    picker.count = 0;
    picker.cursor = 0;
    picker.hashMove = hashMove;
    picker.killer1 = killer1;
    picker.killer2 = killer2;
    picker.badCount = 0;
    picker.tc = 0;
}

Move pickerNext(MovePicker& p) {
    for (;;) {
        while (p.cursor < p.count) {
            if (p.tc >= 4) internalError("more than three tried moves in a picker");
            const Move scored = p.moves[p.cursor++];
            const Move m = moveBits(scored);
            bool seen = false;
            for (int i = 0; i < p.tc; i++) seen |= (p.tried[i] == m);
            if (seen) continue;
            if ((p.stage == StageCaptures || p.stage == StageEvasions || p.stage == StageCapturesChecks)
                && moveKind(m) <= DoublePush && !takesAtLeastItsWorth(scoreOf(scored))
                && see(*p.position, m, 0) < 0) {
                p.bad[p.badCount++] = m;
                continue;
            }
            return m;
        }

        p.stage = StageTable[p.mode][p.stageIndex++];
        p.cursor = p.count = 0;
        const Position& pos = *p.position;
        switch (p.stage) {
        case StageHash:
            if (Move m = serveStored(p, p.hashMove)) return m;
            break;
        case StageKiller1:
            if (Move m = serveStored(p, p.killer1)) return m;
            break;
        case StageKiller2:
            if (Move m = serveStored(p, p.killer2)) return m;
            break;
        case StageCaptures:
            p.count = genCaptures(pos, p.moves);
            p.badCount = 0;
            scoreCaptures(p);
            sortByScore(p.moves, 0, p.count);
            break;
        case StageQuiets:
            p.count = genQuiets(pos, p.moves);
            scoreQuiets(p, 0);
            sortByScore(p.moves, 0, p.count);
            break;
        case StageEvasions: fillTactical(p, genEvasions(pos, p.moves), true); break;
        case StageCapturesChecks: fillTactical(p, genCapturesChecks(pos, p.moves), false); break;
        case StageBad:
            for (int i = 0; i < p.badCount; i++) p.moves[i] = p.bad[i];
            p.count = p.badCount;
            break;
        case StageEnd:
            p.stageIndex--;  // stay at the end if called again
            return 0;
        default: break;
        }
    }
}
