/*
 * Turns the evaluation of one position into lines of text, handed one at a time to a callback.
 * writeEvalTrace runs the tracing evaluation and the ordinary one separately, prints a header,
 * leaves the middle to printTrace and closes with the ordinary score. printTrace either reports a
 * bitbase answer and stops, or prints the table of groups, the passed pawns and the chain of steps
 * from the summed pair to centipawns. The printing functions share one TextLine and its buffer, so
 * a line built with add() must be closed with end() before line() is used.
 */
#include "eval/trace_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board/fen.h"
#include "board/score_pair.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "eval/trace.h"

namespace {

// Entry g names t.group[g], so the order here must follow the numbering of the trace groups. A
// group added without a name would leave a null pointer, which printTable passes to strlen.
const char* const GroupNames[TraceGroupCount] = {
    "Material and squares", "Pawn structure",       "Passed pawns", "King safety", "Mobility",
    "Rooks and queens",     "Pieces and own pawns", "Pawn threats", "Outposts",    "Blocked pawns",
    "Minors behind pawns",  "Bishop pair",
};

const char* const ColourNames[2] = {"white", "black"};

// One line of the text, put together piece by piece and handed over whole. Room for the longest
// line: the parameters' file name, which is a path the system could open (4096 characters on
// Linux at most).
class TextLine {
public:
    explicit TextLine(void (*writeLine)(const char* line)) : writeLine_(writeLine) {}

    // Appends to the current line. Text that does not fit is cut, and the line stays terminated.
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const int room = int(sizeof text_) - used_;
        const int n = std::vsnprintf(text_ + used_, size_t(room), format, args);
        va_end(args);
        // vsnprintf returns the length the text wanted, not what was stored. With room 10 and n 12
        // only 9 characters and the terminator went in, so used_ grows by 9 and still points at
        // the terminator. A negative n is a formatting error and leaves the length alone.
        if (n > 0) used_ += n < room ? n : room - 1;
    }

    // The line so far goes out, and the next one starts empty.
    void end() {
        // The callback gets a pointer into the buffer, which the next line overwrites; a callback
        // that keeps the text must copy it.
        writeLine_(text_);
        used_ = 0;
        text_[0] = 0;
    }

    // A whole line at once.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text_, sizeof text_, format, args);
        va_end(args);
        end();
    }

private:
    void (*writeLine_)(const char* line);
    char text_[4096 + 128] = "";
    // Length of the text so far without its terminator, at most sizeof text_ - 1, so add() has
    // room for at least the terminator.
    int used_ = 0;
};

// Printed width of v, minus sign included: -793 gives 4. With a null buffer of size 0 snprintf
// only counts.
int digits(int v) { return std::snprintf(nullptr, 0, "%d", v); }

// text needs room for 3 characters. File and rank count from 0, so file 4 and rank 3 give "e4".
void squareName(int sq, char* text) {
    text[0] = char('a' + fileOf(sq));
    text[1] = char('1' + rankOf(sq));
    text[2] = 0;
}

// A number as a right-hand operand: in brackets when negative, so that "20 - (-793)" reads.
const char* operand(int v, char* text) {
    std::snprintf(text, 16, v < 0 ? "(%d)" : "%d", v);
    return text;
}

// A score pair as "mg/eg".
struct PairText {
    char text[32];
    explicit PairText(ScorePair p) { std::snprintf(text, sizeof text, "%d/%d", pairMg(p), pairEg(p)); }
};

// A factor as the scale steps use it: 1, 0.5, 0.55, 1.3.
struct FactorText {
    char text[32];
    explicit FactorText(double f) { std::snprintf(text, sizeof text, "%g", f); }
};

// The table of groups: a name column and six value columns (white, black, white - black; mg
// and eg each), every value column as wide as the widest number.
struct Row {
    const char* name;
    ScorePair side[2];
    ScorePair diff;
    bool shown[2];  // a side left out gets a dash
};

// Works in two passes, first measuring all rows and then printing them, because every column width
// depends on the widest entry. totalAt is the index of the row that gets a second rule above it.
void printTable(TextLine& out, const Row* rows, int rowCount, int totalAt) {
    // The minimums fit the headings: 4 for "Term", and 6 so that a block is 14 wide and holds the
    // 13 characters of "White - Black" without a negative pad.
    int nameWidth = 4, width = 6;
    for (int i = 0; i < rowCount; i++) {
        const Row& row = rows[i];
        const int length = int(std::strlen(row.name));
        if (length > nameWidth) nameWidth = length;
        for (ScorePair p : {row.side[White], row.side[Black], row.diff})
            for (int v : {pairMg(p), pairEg(p)})
                if (digits(v) > width) width = digits(v);
    }
    const int n = nameWidth, w = width;
    const int block = 2 * w + 2;  // two values and the gap before them
    auto centred = [&](const char* title) {
        // An odd pad puts the extra blank on the left: "White" in a block of 14 has pad 9, 5
        // before and 4 after.
        const int pad = block - int(std::strlen(title));
        out.add("%*s%s%*s", pad - pad / 2, "", title, pad / 2, "");
    };
    out.add("%-*s  ", n, "");
    centred("White");
    out.add("  ");
    centred("Black");
    out.add("  ");
    centred("White - Black");
    out.end();
    out.add("%-*s", n, "Term");
    for (int i = 0; i < 3; i++) out.add("  %*s  %*s", w, "mg", w, "eg");
    out.end();
    char rule[256];
    // Each of the three blocks takes its width and a gap of 2. A name width of 21 and a value
    // width of 6 give 21 + 3 * 16 = 69 dashes. The length is capped at 255 to leave room for the
    // terminator.
    const int ruleLength = n + 3 * (block + 2) < int(sizeof rule) ? n + 3 * (block + 2) : int(sizeof rule) - 1;
    std::memset(rule, '-', size_t(ruleLength));
    rule[ruleLength] = 0;
    out.line("%s", rule);
    for (int i = 0; i < rowCount; i++) {
        if (i == totalAt) out.line("%s", rule);
        const Row& row = rows[i];
        out.add("%-*s", n, row.name);
        for (int c = White; c <= Black; c++) {
            if (row.shown[c]) out.add("  %*d  %*d", w, pairMg(row.side[c]), w, pairEg(row.side[c]));
            else out.add("  %*s  %*s", w, "-", w, "-");
        }
        out.add("  %*d  %*d", w, pairMg(row.diff), w, pairEg(row.diff));
        out.end();
    }
}

void printPassers(TextLine& out, const EvalTrace& t) {
    if (!t.pawns.passerCount[White] && !t.pawns.passerCount[Black]) {
        out.line("Passed pawns: none");
        return;
    }
    out.line("Passed pawns (mg/eg). A king's distance is to the pawn's stop square, and its value counts");
    out.line("for that king's side; an advanced passer adds more when it can step forward (free) than");
    out.line("when it cannot (stuck):");
    for (int c = White; c <= Black; c++) {
        for (int i = 0; i < t.pawns.passerCount[c]; i++) {
            const PasserTrace& p = t.pawns.passers[c][i];
            char square[3];
            squareName(p.square, square);
            // The first king is the passer's own and the second, named by c ^ 1, the opponent's.
            out.add("  %s %s: value %s, own king %d away %s, %s king %d away %s", ColourNames[c], square,
                    PairText(p.value).text, p.ownDistance, PairText(p.ownKing).text, ColourNames[c ^ 1],
                    p.enemyDistance, PairText(p.enemyKing).text);
            if (p.advanced) out.add(", %s %s", p.stuck ? "stuck" : "free", PairText(p.advance).text);
            out.end();
        }
    }
}

// Adds the factor and its reason to a line the caller has begun and will end. The reason is read
// back from the factor, so a change to the factors or to the phase limit in the evaluation must be
// made in these words too.
void printBishops(TextLine& out, const EvalTrace& t) {
    const FactorText f(t.steps.bishopScale);
    if (!t.oppositeBishops) out.add("x %s, no opposite-coloured bishops", f.text);
    else if (t.steps.bishopScale == 0.5) out.add("x %s, opposite-coloured bishops and no other pieces", f.text);
    else if (t.steps.bishopScale != 1.0) out.add("x %s, opposite-coloured bishops at phase 13 or less", f.text);
    else out.add("x %s, opposite-coloured bishops, but the phase is above 13", f.text);
}

void printEnding(TextLine& out, const EvalTrace& t) {
    const FactorText f(t.steps.endingFactor);
    // The shift drops the low three bits of the signature and keeps the worth of the pieces: 43 >>
    // 3 is 5.
    const int mw = t.pieces[White].signature >> 3, mb = t.pieces[Black].signature >> 3;
    // blended is from white's view, and a blend of exactly 0 counts as white's.
    const int favoured = t.steps.blended >= 0 ? White : Black;
    // There is no default branch: a new EndingCase needs its own case here, or its line shows no
    // factor and no reason.
    switch (t.steps.ending) {
    case EndingCase::None:
        out.add("x %s, the side the blend favours (%s) has %d pawns", f.text, ColourNames[favoured],
                t.pawnCount[favoured]);
        break;
    case EndingCase::PawnEnding: out.add("x %s, a pawn ending", f.text); break;
    case EndingCase::NoPawnsEven:
    case EndingCase::NoPawns: out.add("x %s, no pawns, pieces worth %d against %d", f.text, mw, mb); break;
    case EndingCase::FewPawns:
        out.add("x %s, the side the blend favours (%s) has %d pawn%s", f.text, ColourNames[favoured],
                t.pawnCount[favoured], t.pawnCount[favoured] == 1 ? "" : "s");
        break;
    }
}

void printTrace(TextLine& out, const Position& pos, const EvalTables& tables, const EvalTrace& t) {
    const int stm = sideToMove(pos);
    // A bitbase answer bypasses the sum of terms, so this branch returns before any group or scale
    // step is read.
    if (t.kpk) {
        // Values from -3 to 3 are reported as a draw, anything beyond as a win for the pawn's
        // side.
        const bool win = t.kpkValue > 3 || t.kpkValue < -3;
        const int owner = pos.pieces[White][Pawn] ? White : Black;
        char square[3];
        squareName(bitscan(pos.pieces[owner][Pawn]), square);
        out.line("King and pawn versus king: the bitbase answers, no term is added up.");
        out.line("Bitbase         %s (%s pawn on %s): %d centipawns, white's view", win ? "win" : "draw",
                 ColourNames[owner], square, t.kpkValue);
        out.line("Side to move    %s: %d", ColourNames[stm], t.score);
        return;
    }

    // Two rows more than the groups: the total and the tempo bonus.
    Row rows[TraceGroupCount + 2];
    int count = 0;
    for (int g = 0; g < TraceGroupCount; g++)
        rows[count++] = {GroupNames[g],
                         {t.group[g][White], t.group[g][Black]},
                         pairSub(t.group[g][White], t.group[g][Black]),
                         {true, true}};
    const int totalAt = count;
    // The trace gives the total only as a difference, so both sides show dashes; their zeros
    // merely take part in measuring the width.
    rows[count++] = {"Total", {0, 0}, t.total, {false, false}};
    // The side to move's bonus is blended by phase on its own and added after the scale steps.
    const ScorePair hmb = tables.params[P_hmb];
    // The last column is white minus black, so the bonus appears negated when black is to move.
    // The side not to move gets a dash below.
    Row tempo = {stm == White ? "Tempo (white to move)" : "Tempo (black to move)",
                 {0, 0},
                 stm ? pairNeg(hmb) : hmb,
                 {true, true}};
    tempo.side[stm] = hmb;
    tempo.shown[stm ^ 1] = false;
    rows[count++] = tempo;
    printTable(out, rows, count, totalAt);
    out.line("%s", "");

    printPassers(out, t);
    out.line("King attack weight: white %d (%s), black %d (%s)", t.pieces[White].attackWeight,
             PairText(t.pieces[White].kingAttack).text, t.pieces[Black].attackWeight,
             PairText(t.pieces[Black].kingAttack).text);
    out.line("Material signature: white %d (pieces worth %d pawns), black %d (%d)", t.pieces[White].signature,
             t.pieces[White].signature >> 3, t.pieces[Black].signature, t.pieces[Black].signature >> 3);
    out.line("%s", "");

    // Two buffers, because the blend line formats both operands before it prints; a shared one
    // would show the same number twice.
    char a[16], b[16];
    const int mg = pairMg(t.total), eg = pairEg(t.total);
    if (t.phase > 24) out.line("Phase           %d, counted as 24 (bishop 1, rook 2, queen 6)", t.phase);
    else out.line("Phase           %d of 24 (bishop 1, rook 2, queen 6)", t.phase);
    // The midgame value weighs g and the endgame value the rest of 24. With g 18, mg 20 and eg
    // -793 the line reads 18 x 20 + 6 x (-793) = -4398.
    out.line("Blend           %d x %s + %d x %s = %d", t.steps.g, operand(mg, a), 24 - t.steps.g,
             operand(eg, b), t.weighted);
    // This line and the next are built in three parts: the label, the factor with its reason, and
    // the value after the step.
    out.add("Bishops scale   ");
    printBishops(out, t);
    out.add(": %d", t.steps.blended);
    out.end();
    out.add("Ending scale    ");
    printEnding(out, t);
    out.add(": %d", t.steps.scaled);
    out.end();
    // -4398 / 24 is -183.25 and gives -183.
    out.line("Per 24          %d / 24 = %d, rounded half away from zero: tenths of a centipawn, white's view",
             t.steps.scaled, t.steps.perTwentyFour);
    // Here the view changes from white's to the side to move's, so black's line subtracts. With
    // -183 and a tempo of 12, black gets 12 - (-183) = 195, and the last step makes 19.5 into 20
    // centipawns.
    if (stm == White)
        out.line("Tempo           white to move: %d + %s = %d", t.steps.perTwentyFour,
                 operand(t.steps.tempo, a), t.steps.tenths);
    else
        out.line("Tempo           black to move: %d - %s = %d", t.steps.tempo,
                 operand(t.steps.perTwentyFour, a), t.steps.tenths);
    out.line("Centipawns      %d / 10 = %d, rounded half away from zero", t.steps.tenths, t.score);
}

}  // namespace

int writeEvalTrace(const Position& pos, const EvalTables& tables, const char* parameters,
                   void (*writeLine)(const char* line), int* traced) {
    EvalTrace trace;
    traceEvaluate(pos, tables, trace);
    // Computed apart from the trace, so a caller can compare the result with *traced and notice
    // when the two disagree.
    const int score = evaluate(pos, tables);
    if (traced) *traced = trace.score;

    TextLine out(writeLine);
    char fen[FenBufferSize];
    writeFen(pos, fen);
    const ScorePair pawn = tables.params[P_pval];
    out.line("Position        %s", fen);
    out.line("Parameters      %s", parameters);
    out.line("Values in tenths of a centipawn (a pawn is %d mg, %d eg), each side's in its own favour.",
             pairMg(pawn), pairEg(pawn));
    out.line("%s", "");
    printTrace(out, pos, tables, trace);
    out.line("Evaluation: %d", score);
    return score;
}
