// eval FEN... [-p FILE]
// Prints the static evaluation of a position term by term (eval/trace_text.h, which the engine's
// "eval" command prints too): each group's middlegame and endgame values for white and for black
// and their difference, then the phase blend, the scale steps and the rounding, and last
// `Evaluation: N`, the centipawns evaluate returns for the side to move.
// The FEN may come as its separate fields or as one quoted argument; `startpos` is the start
// position. -p FILE loads a personality file as the engine's personalityFile option does (an
// empty name or <empty> leaves the built-in set).
// A refused FEN, or a personality file that is missing or cannot be read, gives one line on
// standard error and status 2, as a wrong command line does.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/score_pair.h"
#include "eval/params.h"
#include "eval/trace_text.h"
#include "frame/text.h"
#include "search/startup.h"
#include "uci/personality.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s FEN... [-p FILE]   (FEN as its fields or one quoted argument, or startpos)\n",
                 program);
    return 2;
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

    initTables();

    EvalTables tables;
    defaultEvalTables(tables);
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
        std::memcpy(tables.params, set, sizeof set);
        buildEvalTables(tables);
        parameters = std::string(personality) + " (" + std::to_string(changed) + " parameters changed out of "
                   + std::to_string(PersonalityNameCount) + ")";
    }

    Position pos;
    if (const int error = readFen(pos, fen.c_str())) {
        std::fprintf(stderr, "eval: refused FEN \"%s\": %s\n", fen.c_str(), fenErrorText(error));
        return 2;
    }

    int traced = 0;
    const int score = writeEvalTrace(
        pos, tables, parameters.c_str(), [](const char* line) { std::printf("%s\n", line); }, &traced);
    if (traced != score) {
        std::fprintf(stderr, "eval: the steps above give %d, evaluate gives %d\n", traced, score);
        return 1;
    }
    return 0;
}
