// eval FEN... [-p FILE]
// Prints the static evaluation of a position term by term: each group's middlegame and endgame
// values for white and for black and their difference, then the phase blend, the scale steps and
// the rounding, and last `Evaluation: N`, the centipawns evaluate returns for the side to move.
// The FEN may come as its separate fields or as one quoted argument; `startpos` is the start
// position. -p FILE loads a personality file as the engine's personalityFile option does (an
// empty name or <empty> leaves the built-in set).
// A refused FEN, or a personality file that is missing or cannot be read, gives one line on
// standard error and status 2, as a wrong command line does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/score_pair.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/trace.h"
#include "frame/text.h"
#include "search/startup.h"
#include "uci/personality.h"

namespace {

const char* const GroupNames[TraceGroupCount] = {
    "Material and squares", "Pawn structure",       "Passed pawns", "King safety", "Mobility",
    "Rooks and queens",     "Pieces and own pawns", "Pawn threats", "Outposts",    "Blocked pawns",
    "Minors behind pawns",  "Bishop pair",
};

const char* const ColourNames[2] = {"white", "black"};

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s FEN... [-p FILE]   (FEN as its fields or one quoted argument, or startpos)\n",
                 program);
    return 2;
}

std::string squareName(int sq) { return {char('a' + fileOf(sq)), char('1' + rankOf(sq))}; }

// A number as a right-hand operand: in brackets when negative, so that "20 - (-793)" reads.
std::string operand(int v) { return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v); }

std::string pairText(ScorePair p) { return std::to_string(pairMg(p)) + "/" + std::to_string(pairEg(p)); }

// A factor as the scale steps use it: 1, 0.5, 0.55, 1.3.
std::string factorText(double f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", f);
    return text;
}

// The table of groups: a name column and six value columns (white, black, white - black; mg
// and eg each), every value column as wide as the widest number.
struct Row {
    std::string name;
    ScorePair side[2];
    ScorePair diff;
    bool shown[2] = {true, true};  // a side left out gets a dash
};

void printTable(const std::vector<Row>& rows, size_t totalAt) {
    size_t nameWidth = 4, width = 6;
    for (const Row& row : rows) {
        nameWidth = std::max(nameWidth, row.name.size());
        for (ScorePair p : {row.side[White], row.side[Black], row.diff})
            for (int v : {pairMg(p), pairEg(p)}) width = std::max(width, std::to_string(v).size());
    }
    const int n = int(nameWidth), w = int(width);
    const int block = 2 * w + 2;  // two values and the gap before them
    auto centred = [&](const char* title) {
        const int pad = block - int(std::strlen(title));
        std::printf("%*s%s%*s", pad - pad / 2, "", title, pad / 2, "");
    };
    std::printf("%-*s  ", n, "");
    centred("White");
    std::printf("  ");
    centred("Black");
    std::printf("  ");
    centred("White - Black");
    std::printf("\n%-*s", n, "Term");
    for (int i = 0; i < 3; i++) std::printf("  %*s  %*s", w, "mg", w, "eg");
    const std::string rule(size_t(n + 3 * (block + 2)), '-');
    std::printf("\n%s\n", rule.c_str());
    for (size_t i = 0; i < rows.size(); i++) {
        if (i == totalAt) std::printf("%s\n", rule.c_str());
        const Row& row = rows[i];
        std::printf("%-*s", n, row.name.c_str());
        for (int c = White; c <= Black; c++) {
            if (row.shown[c]) std::printf("  %*d  %*d", w, pairMg(row.side[c]), w, pairEg(row.side[c]));
            else std::printf("  %*s  %*s", w, "-", w, "-");
        }
        std::printf("  %*d  %*d\n", w, pairMg(row.diff), w, pairEg(row.diff));
    }
}

void printPassers(const EvalTrace& t) {
    if (!t.pawns.passerCount[White] && !t.pawns.passerCount[Black]) {
        std::printf("Passed pawns: none\n");
        return;
    }
    std::printf(
        "Passed pawns (mg/eg). A king's distance is to the pawn's stop square, and its value counts\n"
        "for that king's side; an advanced passer adds more when it can step forward (free) than\n"
        "when it cannot (stuck):\n");
    for (int c = White; c <= Black; c++) {
        for (int i = 0; i < t.pawns.passerCount[c]; i++) {
            const PasserTrace& p = t.pawns.passers[c][i];
            std::printf("  %s %s: value %s, own king %d away %s, %s king %d away %s", ColourNames[c],
                        squareName(p.square).c_str(), pairText(p.value).c_str(), p.ownDistance,
                        pairText(p.ownKing).c_str(), ColourNames[c ^ 1], p.enemyDistance,
                        pairText(p.enemyKing).c_str());
            if (p.advanced) std::printf(", %s %s", p.stuck ? "stuck" : "free", pairText(p.advance).c_str());
            std::printf("\n");
        }
    }
}

void printBishops(const EvalTrace& t) {
    const std::string f = factorText(t.bishopScale);
    if (!t.oppositeBishops) std::printf("x %s, no opposite-coloured bishops", f.c_str());
    else if (t.bishopScale == 0.5)
        std::printf("x %s, opposite-coloured bishops and no other pieces", f.c_str());
    else if (t.bishopScale != 1.0)
        std::printf("x %s, opposite-coloured bishops at phase 13 or less", f.c_str());
    else std::printf("x %s, opposite-coloured bishops, but the phase is above 13", f.c_str());
}

void printEnding(const EvalTrace& t) {
    const std::string f = factorText(t.endingFactor);
    const int mw = t.pieces[White].signature >> 3, mb = t.pieces[Black].signature >> 3;
    const int favoured = t.blended >= 0 ? White : Black;
    switch (t.ending) {
    case EndingCase::None:
        std::printf("x %s, the side the blend favours (%s) has %d pawns", f.c_str(), ColourNames[favoured],
                    t.pawnCount[favoured]);
        break;
    case EndingCase::PawnEnding: std::printf("x %s, a pawn ending", f.c_str()); break;
    case EndingCase::NoPawnsEven:
    case EndingCase::NoPawns:
        std::printf("x %s, no pawns, pieces worth %d against %d", f.c_str(), mw, mb);
        break;
    case EndingCase::FewPawns:
        std::printf("x %s, the side the blend favours (%s) has %d pawn%s", f.c_str(), ColourNames[favoured],
                    t.pawnCount[favoured], t.pawnCount[favoured] == 1 ? "" : "s");
        break;
    }
}

void printTrace(const Position& pos, const EvalTrace& t) {
    const int stm = sideToMove(pos);
    if (t.kpk) {
        const bool win = t.kpkValue > 3 || t.kpkValue < -3;
        const int owner = pos.pieces[White][Pawn] ? White : Black;
        std::printf("King and pawn versus king: the bitbase answers, no term is added up.\n");
        std::printf("Bitbase         %s (%s pawn on %s): %d centipawns, white's view\n", win ? "win" : "draw",
                    ColourNames[owner], squareName(bitscan(pos.pieces[owner][Pawn])).c_str(), t.kpkValue);
        std::printf("Side to move    %s: %d\n", ColourNames[stm], t.score);
        return;
    }

    std::vector<Row> rows;
    for (int g = 0; g < TraceGroupCount; g++)
        rows.push_back({GroupNames[g],
                        {t.group[g][White], t.group[g][Black]},
                        pairSub(t.group[g][White], t.group[g][Black])});
    const size_t totalAt = rows.size();
    Row total = {"Total", {0, 0}, t.total};
    total.shown[White] = total.shown[Black] = false;
    rows.push_back(total);
    // The side to move's bonus is blended by phase on its own and added after the scale steps.
    const ScorePair hmb = EvalParams[P_hmb];
    Row tempo = {std::string("Tempo (") + ColourNames[stm] + " to move)", {0, 0}, stm ? pairNeg(hmb) : hmb};
    tempo.side[stm] = hmb;
    tempo.shown[stm ^ 1] = false;
    rows.push_back(tempo);
    printTable(rows, totalAt);
    std::printf("\n");

    printPassers(t);
    std::printf("King attack weight: white %d (%s), black %d (%s)\n", t.pieces[White].attackWeight,
                pairText(t.pieces[White].kingAttack).c_str(), t.pieces[Black].attackWeight,
                pairText(t.pieces[Black].kingAttack).c_str());
    std::printf("Material signature: white %d (pieces worth %d pawns), black %d (%d)\n",
                t.pieces[White].signature, t.pieces[White].signature >> 3, t.pieces[Black].signature,
                t.pieces[Black].signature >> 3);
    std::printf("\n");

    const int mg = pairMg(t.total), eg = pairEg(t.total);
    if (t.phase > 24) std::printf("Phase           %d, counted as 24 (bishop 1, rook 2, queen 6)\n", t.phase);
    else std::printf("Phase           %d of 24 (bishop 1, rook 2, queen 6)\n", t.phase);
    std::printf("Blend           %d x %s + %d x %s = %d\n", t.g, operand(mg).c_str(), 24 - t.g,
                operand(eg).c_str(), t.weighted);
    std::printf("Bishops scale   ");
    printBishops(t);
    std::printf(": %d\n", t.blended);
    std::printf("Ending scale    ");
    printEnding(t);
    std::printf(": %d\n", t.scaled);
    std::printf(
        "Per 24          %d / 24 = %d, rounded half away from zero: tenths of a centipawn, white's view\n",
        t.scaled, t.perTwentyFour);
    if (stm == White)
        std::printf("Tempo           white to move: %d + %s = %d\n", t.perTwentyFour, operand(t.tempo).c_str(),
                    t.tenths);
    else
        std::printf("Tempo           black to move: %d - %s = %d\n", t.tempo, operand(t.perTwentyFour).c_str(),
                    t.tenths);
    std::printf("Centipawns      %d / 10 = %d, rounded half away from zero\n", t.tenths, t.score);
}

}  // namespace

int main(int argc, char** argv) {
    std::string fen;
    const char* personality = nullptr;
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        if (word == "-p") {
            if (personality || i + 1 >= argc) return usage(argv[0]);
            personality = argv[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            return usage(argv[0]);
        } else {
            fen += (fen.empty() ? "" : " ") + word;
        }
    }
    if (fen.empty()) return usage(argv[0]);
    if (fen == "startpos") fen = StartFen;

    initEngine();

    std::string parameters = "built-in";
    if (personality && personality[0] && !sameIgnoringCase(personality, "<empty>")) {
        ScorePair set[EvalParamCount];
        int changed = 0;
        switch (readPersonality(personality, set, &changed)) {
        case PersonalityRead::Done: break;
        case PersonalityRead::Missing:
            std::fprintf(stderr, "eval: personality file %s does not exist\n", personality);
            return 2;
        case PersonalityRead::Unreadable:
            std::fprintf(stderr, "eval: personality file %s cannot be read\n", personality);
            return 2;
        }
        std::memcpy(EvalParams, set, sizeof set);
        initEvalTables();
        parameters = std::string(personality) + " (" + std::to_string(changed) + " parameters changed out of "
                   + std::to_string(PersonalityNameCount) + ")";
    }

    // The square values come from the parameters, so the position is read after they are loaded.
    Position pos;
    if (const int error = readFen(pos, fen.c_str())) {
        std::fprintf(stderr, "eval: refused FEN \"%s\": %s\n", fen.c_str(), fenErrorText(error));
        return 2;
    }

    EvalTrace trace;
    traceEvaluate(pos, trace);
    const int score = evaluate(pos);

    char text[FenBufferSize];
    writeFen(pos, text);
    const ScorePair pawn = EvalParams[P_pval];
    std::printf("Position        %s\n", text);
    std::printf("Parameters      %s\n", parameters.c_str());
    std::printf("Values in tenths of a centipawn (a pawn is %d mg, %d eg), each side's in its own favour.\n\n",
                pairMg(pawn), pairEg(pawn));
    printTrace(pos, trace);
    std::printf("Evaluation: %d\n", score);
    if (trace.score != score) {
        std::fprintf(stderr, "eval: the steps above give %d, evaluate gives %d\n", trace.score, score);
        return 1;
    }
    return 0;
}
