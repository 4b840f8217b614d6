// tune: fits the evaluation parameters to positions with game results, by the logistic method
// (tuning/tuning.h), and writes them as a complete personality file. The search keys of a start
// file are no part of the fit: the file written carries them as the start file set them.
//
//   tune --data FILE --out FILE [--start FILE] [--epochs N] [--params NAME,NAME,...]
//        [--lanes mg|eg|both] [--lambda L] [--score-scale S|own] [--holdout SHARE] [--patience N]
//        [--threads N]
//
// FILE of --data holds one position a line: the FEN fields, then white's result (1-0, 0-1 or
// 1/2-1/2), then optionally a stronger judge's score of the position (centipawns, white's view);
// lines starting with # and blank lines are skipped, and a line that does not read, or whose
// score does not, is counted and reported, never fatal. With --lambda L below 1 a position with a
// score is fitted to L x result + (1 - L) x sigmoid(K x score / 400) instead of its result alone:
// a result stands for every position of its game, however the game went after it, and the judge's
// score speaks of the position itself. --score-scale reads the scores through a scale of their
// own instead of K (own: the one that best predicts the results from the scores), for a judge
// whose centipawns are larger or smaller than this evaluation's. Each position stands for the
// quiet position at the end of its quiescence search's principal line, found once with the
// starting parameters; the fit evaluates those leaves under every parameter set it tries. A share of the positions (--holdout)
// is kept out of the fit, and its error before and after shows whether the fit learnt anything
// beyond the positions it saw. The last line printed is "Error: A -> B", the error of the fitted
// positions under the starting and the fitted parameters. With --patience N the fit stops once
// N epochs in a row have not lowered the held-out error, and the set written is the one of the
// epoch with the lowest held-out error (the starting set when no epoch lowered it): on few games
// the fit soon learns the games rather than the evaluation.
//
// The positions are split among worker processes (platform/workers.h), copies of this program
// that each hold their share of the leaves and their own evaluation tables: for each parameter
// set the program sends the set down every pipe, each worker rebuilds its tables and sums its
// positions' squared errors, and the program adds the sums. Where no worker can start (Windows),
// the program scores every position itself. The sums are whole numbers, so the fit comes out
// the same for any number of workers.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/score_pair.h"
#include "eval/evaluate.h"
#include "eval/params.h"
#include "platform/platform.h"
#include "platform/workers.h"
#include "search/search_params.h"
#include "search/startup.h"
#include "search/worker.h"
#include "tuning/training.h"
#include "tuning/tuning.h"
#include "uci/param_names.h"
#include "uci/personality.h"

namespace {

// A progress line on standard output, out at once even into a pipe.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

int usage() {
    std::fprintf(
        stderr,
        "usage: tune --data FILE --out FILE [--start FILE] [--epochs N] [--params NAME,...]\n"
        "            [--lanes mg|eg|both] [--lambda L] [--score-scale S|own] [--holdout SHARE]\n"
        "            [--patience N] [--threads N]\n"
        "  --data FILE      positions: FEN fields, then the result from white's view (1-0, 0-1, 1/2-1/2),\n"
        "                   then optionally a judge's score (centipawns from white's view)\n"
        "  --out FILE       the fitted parameters, written as a complete personality file\n"
        "  --start FILE     a personality file to start from (default: the built-in parameters); its\n"
        "                   search keys are written to --out unchanged\n"
        "  --epochs N       passes of coordinate descent at most (default 10)\n"
        "  --params LIST    the parameters to fit (default: all 44)\n"
        "  --lanes WHICH    the lanes of those parameters that move: mg (middlegame), eg (endgame) or\n"
        "                   both (default)\n"
        "  --lambda L       target = L x result + (1 - L) x sigmoid(K x score / 400) for a position with\n"
        "                   a score, 0 to 1 (default 1: the result alone)\n"
        "  --score-scale S  read the scores through sigmoid(S x score / 400) instead (own: the scale at\n"
        "                   which the scores best predict the results)\n"
        "  --holdout SHARE  share of the positions kept out of the fit to judge it (default 0.1); comment\n"
        "                   lines between positions divide them into groups held out whole (games)\n"
        "  --patience N     stop when N epochs in a row have not lowered the held-out error, and\n"
        "                   write the set with the lowest held-out error (default: off)\n"
        "  --threads N      worker processes (default: one per core)\n");
    return 2;
}

struct Options {
    const char* data = nullptr;
    const char* out = nullptr;
    const char* start = nullptr;
    int epochs = 10;
    bool chosen[EvalParamCount] = {};  // all false: every parameter
    bool lanes[2] = {true, true};      // middlegame, endgame
    double lambda = 1;
    double scoreScale = 0;  // 0: K
    bool ownScale = false;
    double holdout = 0.1;
    int patience = 0;  // 0: every epoch, and the last set is written
    int threads = 0;
};

bool readInt(const char* text, int low, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > 1000000) return false;
    value = int(v);
    return true;
}

// The comma-separated names of list into chosen; false (after saying why) for an unknown name.
bool readParamList(const char* list, bool* chosen) {
    const std::string text = list;
    size_t at = 0;
    int named = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string name = text.substr(at, comma - at);
        at = comma + 1;
        if (name.empty()) continue;
        const int index = paramIndex(name.c_str());
        if (index < 0) {
            const char* nearest = nearestParamName(name.c_str());
            if (nearest)
                std::fprintf(stderr, "tune: unknown parameter %s (nearest: %s)\n", name.c_str(), nearest);
            else std::fprintf(stderr, "tune: unknown parameter %s (no parameter is close)\n", name.c_str());
            return false;
        }
        chosen[index] = true;
        named++;
    }
    if (!named) std::fprintf(stderr, "tune: --params names no parameter\n");
    return named > 0;
}

// 0 when the command line reads, else the status to end with.
int readOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; i++) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (flag == "--data") options.data = value;
        else if (flag == "--out") options.out = value;
        else if (flag == "--start") options.start = value;
        else if (flag == "--epochs") {
            if (!readInt(value, 0, options.epochs)) return usage();
        } else if (flag == "--patience") {
            if (!readInt(value, 1, options.patience)) return usage();
        } else if (flag == "--threads") {
            if (!readInt(value, 1, options.threads)) return usage();
        } else if (flag == "--holdout") {
            char* end = nullptr;
            options.holdout = std::strtod(value, &end);
            if (end == value || *end || !(options.holdout >= 0 && options.holdout < 1)) return usage();
        } else if (flag == "--lambda") {
            char* end = nullptr;
            options.lambda = std::strtod(value, &end);
            if (end == value || *end || !(options.lambda >= 0 && options.lambda <= 1)) return usage();
        } else if (flag == "--score-scale") {
            char* end = nullptr;
            options.ownScale = std::string(value) == "own";
            options.scoreScale = options.ownScale ? 0 : std::strtod(value, &end);
            if (!options.ownScale
                && (end == value || *end
                    || !(options.scoreScale >= ScaleLow && options.scoreScale <= ScaleHigh)))
                return usage();
        } else if (flag == "--lanes") {
            const std::string which = value;
            if (which != "mg" && which != "eg" && which != "both") return usage();
            options.lanes[0] = which != "eg";
            options.lanes[1] = which != "mg";
        } else if (flag == "--params") {
            if (!readParamList(value, options.chosen)) return 2;
        } else {
            return usage();
        }
    }
    if (!options.data || !options.out) return usage();
    if (options.threads == 0) options.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return 0;
}

// ---- Scoring positions

enum Subset : int32_t { Fit = 0, HeldOut = 1 };

// The leaves of one subset that one process holds, their scores under the last set asked for,
// and their targets under the last scale and blend asked for.
struct Leaves {
    std::vector<PackedPosition> leaves;  // each with its root's result and judge's score
    std::vector<int> scores;             // white's view, centipawns
    ScorePair scoredWith[EvalParamCount];
    bool scored = false;
    std::vector<double> targets;
    double targetLambda = -1, targetScale = 0;
};

// What one process holds: its share of both subsets and the tables it evaluates them with.
struct Share {
    Leaves subsets[2];
    uint64_t mates = 0;  // positions whose quiescence search found a mate, left out
    EvalTables tables = {};
};

// The positions of both subsets, the range of each that one process takes, and the parameters
// their leaves are found with.
struct Roots {
    const std::vector<PackedPosition>* subsets[2];
    size_t begin[2], end[2];
    const ScorePair* start;
};

// The tables built from params, unless they already are.
void useParams(EvalTables& tables, const ScorePair* params) {
    if (tables.fingerprint && std::memcmp(tables.params, params, sizeof tables.params) == 0) return;
    std::memcpy(tables.params, params, sizeof tables.params);
    buildEvalTables(tables);
}

void findLeaves(const Roots& roots, Share& share) {
    useParams(share.tables, roots.start);
    Worker* worker = createWorker();
    if (!worker) {
        std::fprintf(stderr, "tune: not enough memory for the quiescence search\n");
        std::exit(1);
    }
    for (int s = 0; s < 2; s++) {
        Leaves& held = share.subsets[s];
        for (size_t i = roots.begin[s]; i < roots.end[s]; i++) {
            const PackedPosition& packed = (*roots.subsets[s])[i];
            Position root, leaf;
            unpackPosition(packed, root);
            if (!quietLeaf(*worker, share.tables, root, leaf)) {
                share.mates++;
                continue;
            }
            held.leaves.push_back(packPosition(leaf, packed.result, packed.score));
        }
        held.scores.resize(held.leaves.size());
    }
    destroyWorker(worker);
}

// The scores of the leaves are read through k, the judge's scores through scale.
ErrorSum measureLeaves(Leaves& held, EvalTables& tables, const ScorePair* params, double k, double lambda,
                       double scale) {
    if (!held.scored || std::memcmp(held.scoredWith, params, sizeof held.scoredWith) != 0) {
        useParams(tables, params);
        for (size_t i = 0; i < held.leaves.size(); i++) {
            Position pos;
            unpackPosition(held.leaves[i], pos);
            const int v = evaluate(pos, tables);
            held.scores[i] = sideToMove(pos) == White ? v : -v;
        }
        std::memcpy(held.scoredWith, params, sizeof held.scoredWith);
        held.scored = true;
    }
    if (held.targetLambda != lambda || held.targetScale != scale) {
        held.targets.resize(held.leaves.size());
        for (size_t i = 0; i < held.leaves.size(); i++)
            held.targets[i] = blendedTarget(held.leaves[i].result, held.leaves[i].score, lambda, scale);
        held.targetLambda = lambda;
        held.targetScale = scale;
    }
    ErrorSum sum = {0, held.leaves.size()};
    for (size_t i = 0; i < held.leaves.size(); i++)
        sum.units += squaredErrorUnits(held.targets[i], held.scores[i], k);
    return sum;
}

// ---- Worker processes

// Kilobytes of one "Vm..." line of the process's status (Linux's /proc), or -1 where the system
// has no such file.
long statusKilobytes(const char* field) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (value < 0 && std::fgets(line, sizeof line, file))
        if (!std::strncmp(line, field, length) && line[length] == ':')
            value = std::strtol(line + length + 1, nullptr, 10);
    std::fclose(file);
    return value;
}

enum Command : int32_t { Measure = 1, Quit = 2, Memory = 3 };

struct Request {
    int32_t command;
    int32_t subset;
    double k;
    double lambda, scale;
    ScorePair params[EvalParamCount];
};

struct Ready {
    uint64_t leaves[2];
    uint64_t mates;
};

int workerMain(const WorkerPipes& pipes, void* context) {
    // A worker starts with the program's pages, which it shares and does not count as its own.
    const long inherited = statusKilobytes("VmRSS");
    Share share;
    findLeaves(*static_cast<const Roots*>(context), share);
    const Ready ready = {{share.subsets[Fit].leaves.size(), share.subsets[HeldOut].leaves.size()}, share.mates};
    if (!writeBytes(pipes.out, &ready, sizeof ready)) return 1;
    Request request;
    while (readBytes(pipes.in, &request, sizeof request)) {
        if (request.command == Memory) {
            const long peak = statusKilobytes("VmHWM");
            const int64_t own = peak < 0 || inherited < 0 ? -1 : std::max(0L, peak - inherited);
            if (!writeBytes(pipes.out, &own, sizeof own)) return 1;
            continue;
        }
        if (request.command != Measure) break;
        const ErrorSum sum = measureLeaves(share.subsets[request.subset], share.tables, request.params,
                                           request.k, request.lambda, request.scale);
        if (!writeBytes(pipes.out, &sum, sizeof sum)) return 1;
    }
    return 0;
}

// Every position's score, from the workers or, when none runs, from this process.
class Scorer {
public:
    // Finds the leaves of all positions with the parameters start, split among up to `threads`
    // workers.
    void start(const std::vector<PackedPosition>* subsets[2], const ScorePair* start, int threads) {
        const size_t total = subsets[Fit]->size() + subsets[HeldOut]->size();
        const int count = int(std::min<size_t>(size_t(threads), total));
        std::vector<Roots> ranges(size_t(std::max(count, 1)));
        for (int w = 0; w < count; w++) {
            Roots& r = ranges[size_t(w)];
            r.start = start;
            for (int s = 0; s < 2; s++) {
                r.subsets[s] = subsets[s];
                r.begin[s] = subsets[s]->size() * size_t(w) / size_t(count);
                r.end[s] = subsets[s]->size() * size_t(w + 1) / size_t(count);
            }
        }
        for (int w = 0; count > 1 && w < count; w++) {
            WorkerProcess worker;
            if (!startWorker(worker, workerMain, &ranges[size_t(w)])) break;
            workers.push_back(worker);
        }
        if (count > 1 && int(workers.size()) < count) {
            // Not every worker started: this process does it all.
            stop();
        }
        if (workers.empty()) {
            const Roots all = {{subsets[Fit], subsets[HeldOut]},
                               {0, 0},
                               {subsets[Fit]->size(), subsets[HeldOut]->size()},
                               start};
            findLeaves(all, local);
            for (int s = 0; s < 2; s++) leaves[s] = local.subsets[s].leaves.size();
            mates = local.mates;
            return;
        }
        for (WorkerProcess& worker : workers) {
            Ready ready;
            if (!readBytes(worker.fromWorker, &ready, sizeof ready)) failed();
            for (int s = 0; s < 2; s++) leaves[s] += ready.leaves[s];
            mates += ready.mates;
        }
    }

    ErrorSum measure(Subset subset, const ScorePair* params, double k, double lambda = 1, double scale = 1) {
        if (workers.empty())
            return measureLeaves(local.subsets[subset], local.tables, params, k, lambda, scale);
        Request request = {Measure, subset, k, lambda, scale, {}};
        std::memcpy(request.params, params, sizeof request.params);
        for (WorkerProcess& worker : workers)
            if (!writeBytes(worker.toWorker, &request, sizeof request)) failed();
        ErrorSum total = {0, 0};
        for (WorkerProcess& worker : workers) {
            ErrorSum sum;
            if (!readBytes(worker.fromWorker, &sum, sizeof sum)) failed();
            total = total + sum;
        }
        return total;
    }

    // Peak kilobytes of resident memory of the workers, each without the pages it started with;
    // -1 where the system does not say.
    int64_t workerMemory() {
        const Request ask = {Memory, Fit, 0, 0, 0, {}};
        int64_t total = 0;
        for (WorkerProcess& worker : workers)
            if (!writeBytes(worker.toWorker, &ask, sizeof ask)) failed();
        for (WorkerProcess& worker : workers) {
            int64_t own;
            if (!readBytes(worker.fromWorker, &own, sizeof own)) failed();
            total = own < 0 || total < 0 ? -1 : total + own;
        }
        return total;
    }

    void stop() {
        const Request quit = {Quit, Fit, 0, 0, 0, {}};
        for (WorkerProcess& worker : workers) writeBytes(worker.toWorker, &quit, sizeof quit);
        for (WorkerProcess& worker : workers) stopWorker(worker);
        workers.clear();
    }

    int workerCount() const { return int(workers.size()); }

    uint64_t leaves[2] = {0, 0};
    uint64_t mates = 0;

private:
    [[noreturn]] static void failed() {
        std::fprintf(stderr, "tune: a worker process stopped answering\n");
        std::exit(1);
    }

    std::vector<WorkerProcess> workers;
    Share local;
};

// ---- The fit

struct FitContext {
    Scorer* scorer;
    const ScorePair* params;  // for the scale fit
    double k;                 // for the descent
    double lambda, scale;     // for the descent
};

// The scale is fitted to the results alone: a target that read the judge's scores through the
// scale being fitted would be met best by the flattest scale, which makes every target and every
// prediction a draw.
double errorAtScale(double k, void* context) {
    const FitContext& c = *static_cast<FitContext*>(context);
    return meanError(c.scorer->measure(Fit, c.params, k));
}

double errorOfSet(const ScorePair* params, void* context) {
    const FitContext& c = *static_cast<FitContext*>(context);
    return meanError(c.scorer->measure(Fit, params, c.k, c.lambda, c.scale));
}

// How the judge's scores alone predict the results of the positions that have one: their own
// best scale, and the error at it. Scores are whole numbers in a small range, so a count of each
// score and result stands for the positions.
struct JudgeFit {
    std::vector<uint64_t> counts;  // [(score + ScoreLimit) * 3 + result]
};

double judgeErrorAtScale(double k, void* context) {
    const JudgeFit& fit = *static_cast<JudgeFit*>(context);
    ErrorSum sum = {0, 0};
    for (size_t i = 0; i < fit.counts.size(); i++) {
        if (!fit.counts[i]) continue;
        const int score = int(i / 3) - ScoreLimit, result = int(i % 3);
        sum = sum + ErrorSum{squaredErrorUnits(result, score, k) * fit.counts[i], fit.counts[i]};
    }
    return meanError(sum);
}

// Reads the data file into the two subsets; false when it cannot be read at all. Comment lines
// that stand between positions divide them into groups (bench/training/make-training-data.sh writes one
// before each game), and a group is held out or fitted whole: positions of one game share its
// result, and a fit judged on games it has seen would look better than it is. Without such lines
// each position is held out or not by its key.
//
// A line whose score does not read is left out as a whole, as a line that does not read at all
// is: which positions are fitted does not depend on --lambda.
// Refused lines of one kind: how many, and the numbers of the first few.
struct Refusals {
    static constexpr long Shown = 5;
    long count = 0;
    std::string shown;

    void add(long line) {
        if (count++ >= Shown) return;
        if (!shown.empty()) shown += ", ";
        shown += std::to_string(line);
    }
    // "; N lines refused WHY (lines A, B, ...)", or nothing when none was.
    void print(const char* why) const {
        if (!count) return;
        std::printf("; %ld line%s refused%s (line%s %s%s)", count, count == 1 ? "" : "s", why,
                    count == 1 ? "" : "s", shown.c_str(), count > Shown ? ", ..." : "");
    }
};

bool readData(const Options& options, std::vector<PackedPosition> subsets[2]) {
    // A device or a pipe could be read for ever (/dev/zero never ends).
    if (!pathIsPlainFile(options.data)) {
        std::fprintf(stderr, "tune: %s cannot be read%s\n", options.data,
                     pathExists(options.data) ? ": it is not a plain file" : "");
        return false;
    }
    std::FILE* file = std::fopen(options.data, "r");
    if (!file) {
        std::fprintf(stderr, "tune: %s cannot be read\n", options.data);
        return false;
    }
    char text[1024];
    long number = 0;
    Refusals refused, badScores;
    uint64_t scored = 0;
    bool lineEnded = true;
    std::vector<PackedPosition> all;
    std::vector<bool> heldByKey;
    uint32_t group = 0;
    while (std::fgets(text, sizeof text, file)) {
        const size_t length = std::strlen(text);
        const bool continued = !lineEnded;
        lineEnded = length + 1 < sizeof text || text[length - 1] == '\n';
        if (continued) continue;  // the rest of an overlong line, already refused
        number++;
        Position pos;
        int result = 0, score = NoScore;
        const DataLine kind = lineEnded ? readDataLine(text, pos, result, score) : DataLine::Bad;
        if (kind == DataLine::Comment && !all.empty() && all.back().group == group) group++;
        if (kind == DataLine::Bad) refused.add(number);
        if (kind == DataLine::BadScore) badScores.add(number);
        if (kind != DataLine::Position) continue;
        PackedPosition packed = packPosition(pos, result, score);
        scored += score != NoScore;
        packed.group = group;
        all.push_back(packed);
        heldByKey.push_back(isHeldOut(pos.key, options.holdout));
    }
    std::fclose(file);

    const bool grouped = !all.empty() && all.back().group > 0;
    for (size_t i = 0; i < all.size(); i++) {
        const bool held = grouped ? isHeldOut(all[i].group, options.holdout) : heldByKey[i];
        subsets[held ? HeldOut : Fit].push_back(all[i]);
    }
    std::printf("Read %zu positions from %s: %zu for the fit, %zu held out", all.size(), options.data,
                subsets[Fit].size(), subsets[HeldOut].size());
    if (grouped) std::printf(" (whole groups, %u between comment lines)", all.back().group + 1);
    else std::printf(" (by position)");
    if (scored) std::printf("; %llu with a score", (unsigned long long)scored);
    refused.print("");
    badScores.print(" for a score that does not read");
    say("\n");
    return true;
}

// ", held-out E" in a progress line, or nothing when no position is held out.
std::string heldText(bool held, double error) {
    char text[32];
    std::snprintf(text, sizeof text, ", held-out %.6f", error);
    return held ? text : "";
}

// The fitted set, and after it the search keys of the start file that differ from their defaults,
// as the file had them: the fit moves evaluation parameters only.
bool writeSet(const char* path, const ScorePair* set, const char* header, const SearchParams& keys) {
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    std::fputs(header, file);
    for (int i = 0; i < EvalParamCount; i++)
        std::fprintf(file, "%s %d %d\n", EvalParamTable[i].name, pairMg(set[i]), pairEg(set[i]));
    bool headed = false;
    for (const SearchParamInfo& k : SearchParamTable) {
        if (keys.*k.field == k.value) continue;
        if (!headed) std::fputs("# The search keys of the start file, as it set them.\n", file);
        headed = true;
        std::fprintf(file, "%s %d\n", k.name, keys.*k.field);
    }
    return std::fclose(file) == 0;
}

// Step 1: the set the fit starts from, the file of --start or the built-in one. 0, or the status
// to end with when the file cannot be read.
int readStart(const Options& options, ScorePair* start, SearchKeys& keys) {
    defaultSearchParams(keys.params);
    if (!options.start) {
        defaultEvalParams(start);
        return 0;
    }
    int changed = 0;
    switch (readPersonality(options.start, start, &changed, nullptr, nullptr, &keys)) {
    case PersonalityRead::Done: return 0;
    case PersonalityRead::Missing: std::fprintf(stderr, "tune: %s does not exist\n", options.start); return 2;
    case PersonalityRead::Unreadable:
        std::fprintf(stderr, "tune: %s cannot be read\n", options.start);
        return 2;
    }
    return 2;
}

// Step 3: the scales the fit reads scores through. K is fitted to the results alone; the judge's
// scores are read through their own best scale, a given one, or K.
struct Scales {
    JudgeFit judge;
    uint64_t judged = 0;  // fitted positions with a judge's score
    double own = 0;       // the judge's own best scale
    char text[32] = "K";  // how the targets name the judge's scale
};

Scales fitScales(const Options& options, const std::vector<PackedPosition>& fit, FitContext& context) {
    Scales s = {{std::vector<uint64_t>(size_t(2 * ScoreLimit + 1) * 3)}};
    context.k = fitScale(errorAtScale, &context);
    for (const PackedPosition& p : fit)
        if (p.score != NoScore) s.judge.counts[size_t(p.score + ScoreLimit) * 3 + p.result]++, s.judged++;
    s.own = s.judged ? fitScale(judgeErrorAtScale, &s.judge) : 0;
    context.scale = options.ownScale && s.judged ? s.own
                  : options.scoreScale > 0       ? options.scoreScale
                                                 : context.k;
    if (options.ownScale || options.scoreScale > 0) std::snprintf(s.text, sizeof s.text, "%.6f", context.scale);
    return s;
}

// The lanes the fit moves: those of the chosen parameters (all when none is), the chosen lanes.
std::vector<TuneLane> chosenLanes(const Options& options, const ScorePair* start) {
    std::vector<TuneLane> lanes;
    bool all = true;
    for (bool c : options.chosen) all = all && !c;
    for (int i = 0; i < EvalParamCount; i++) {
        if (!all && !options.chosen[i]) continue;
        for (bool endgame : {false, true}) {
            if (!options.lanes[endgame]) continue;
            TuneLane lane = {i, endgame, 1, 1};
            lane.step = startStep(readLane(start, lane));
            lanes.push_back(lane);
        }
    }
    return lanes;
}

// What the descent ends with: the set kept and its errors.
struct Fitted {
    ScorePair params[EvalParamCount];
    double error, heldError;
};

// Step 4: epochs of coordinate descent from start, until no value moves at the smallest steps,
// the epochs run out, or (with --patience) the held-out error has not fallen for that many
// epochs, when the set of the lowest held-out error is kept.
Fitted descend(const Options& options, const ScorePair* start, FitContext& context, Scorer& scorer,
               double startError, double startHeld, bool held, double began) {
    std::vector<TuneLane> lanes = chosenLanes(options, start);
    Fitted now, best;
    std::memcpy(now.params, start, sizeof now.params);
    now.error = best.error = startError;
    now.heldError = best.heldError = startHeld;
    std::memcpy(best.params, start, sizeof best.params);
    int bestEpoch = 0;
    for (int epoch = 1; epoch <= options.epochs; epoch++) {
        const int moved =
            descentPass(now.params, lanes.data(), int(lanes.size()), now.error, errorOfSet, &context);
        now.heldError =
            meanError(scorer.measure(HeldOut, now.params, context.k, options.lambda, context.scale));
        say("Epoch %d: error %.6f%s, %d of %d values moved, %.1f s\n", epoch, now.error,
            heldText(held, now.heldError).c_str(), moved, int(lanes.size()), readClock(0) - began);
        if (now.heldError < best.heldError) {
            best = now;
            bestEpoch = epoch;
        }
        if (moved == 0 && stepsAtOne(lanes.data(), int(lanes.size()))) break;
        if (options.patience && epoch - bestEpoch >= options.patience) break;
    }
    if (!options.patience) return now;
    say("Kept the set of epoch %d, the lowest held-out error\n", bestEpoch);
    return best;
}

// Step 5: the error against the results alone before and after, the yardstick that compares fits
// of every blend share.
void reportResultsAlone(Scorer& scorer, const FitContext& context, const ScorePair* start,
                        const ScorePair* params, bool held) {
    const auto resultsError = [&](Subset subset, const ScorePair* set) {
        return meanError(scorer.measure(subset, set, context.k));
    };
    char heldPart[64] = "";
    if (held)
        std::snprintf(heldPart, sizeof heldPart, ", held-out %.6f -> %.6f", resultsError(HeldOut, start),
                      resultsError(HeldOut, params));
    say("Against the results alone: error %.6f -> %.6f%s\n", resultsError(Fit, start),
        resultsError(Fit, params), heldPart);
}

// Step 6: the peak memory of this process and of its workers; the workers are stopped.
void reportMemory(Scorer& scorer) {
    const long ownKb = statusKilobytes("VmHWM");
    const int64_t workersKb = scorer.workerMemory();
    const int workerCount = scorer.workerCount();
    scorer.stop();
    if (ownKb >= 0 && workersKb >= 0 && workerCount)
        say("Peak memory: %.0f MB, %.0f MB in this process and %.0f MB in its %d workers\n",
            double(ownKb + workersKb) / 1024, double(ownKb) / 1024, double(workersKb) / 1024, workerCount);
    else if (ownKb >= 0) say("Peak memory: %.0f MB\n", double(ownKb) / 1024);
}

// The header of the file written: where the set comes from and how it was fitted. Only a fit that
// differs from the plain one says how, so that a plain fit writes the file it always did.
std::string resultHeader(const Options& options, const Scorer& scorer, const FitContext& context,
                         const Scales& scales, double startError, double startHeld, const Fitted& fitted,
                         bool held) {
    std::string how;
    if (options.lambda < 1) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "# Targets: %g x result + %g x sigmoid(%s x score / 400) where a score is given.\n",
                      options.lambda, 1 - options.lambda, scales.text);
        how += text;
    }
    if (!options.lanes[0] || !options.lanes[1])
        how += std::string("# Only the ") + (options.lanes[0] ? "middlegame" : "endgame")
             + " lanes were fitted.\n";
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  "# %llu positions fitted, %llu held out; K = %.6f, error %.6f -> %.6f",
                  (unsigned long long)scorer.leaves[Fit], (unsigned long long)scorer.leaves[HeldOut], context.k,
                  startError, fitted.error);
    char heldNumbers[64];
    std::snprintf(heldNumbers, sizeof heldNumbers, ", held-out %.6f -> %.6f", startHeld, fitted.heldError);
    return std::string("# Ostrel's evaluation parameters fitted by tune to ") + options.data
         + ": name, middlegame value, endgame value.\n" + numbers + (held ? heldNumbers : "") + ".\n" + how
         + "# Values are tenths of a centipawn. Every parameter is listed: loading replaces the whole set.\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = readOptions(argc, argv, options)) return status;
    initTables();

    // Steps 1 and 2: the starting set and the data, split into the fit and the held-out games.
    ScorePair start[EvalParamCount];
    SearchKeys keys;
    if (const int status = readStart(options, start, keys)) return status;
    std::vector<PackedPosition> subsets[2];
    if (!readData(options, subsets)) return 1;
    if (subsets[Fit].empty()) {
        std::fprintf(stderr, "tune: no position to fit\n");
        return 1;
    }

    // The quiet leaf of every position, found once with the starting set.
    const double began = readClock(0);
    Scorer scorer;
    const std::vector<PackedPosition>* roots[2] = {&subsets[Fit], &subsets[HeldOut]};
    scorer.start(roots, start, options.threads);
    char by[48] = "in this process";
    if (scorer.workerCount()) std::snprintf(by, sizeof by, "by %d worker processes", scorer.workerCount());
    say("Quiet leaves found in %.1f s %s (%llu ending in mate left out)\n", readClock(0) - began, by,
        (unsigned long long)scorer.mates);
    if (scorer.leaves[Fit] == 0) {
        std::fprintf(stderr, "tune: no position to fit\n");
        return 1;
    }

    // Step 3: the scales, and the errors of the starting set.
    FitContext context = {&scorer, start, 0, options.lambda, 0};
    Scales scales = fitScales(options, subsets[Fit], context);
    const double startError = meanError(scorer.measure(Fit, start, context.k, options.lambda, context.scale));
    const bool held = scorer.leaves[HeldOut] > 0;
    if (options.patience && !held) {
        std::fprintf(stderr, "tune: --patience watches the held-out error, and no position is held out\n");
        scorer.stop();
        return 2;
    }
    const double startHeld =
        meanError(scorer.measure(HeldOut, start, context.k, options.lambda, context.scale));
    say("K = %.6f; start: error %.6f%s\n", context.k, startError, heldText(held, startHeld).c_str());
    if (scales.judged) {
        // When the judge's scores predict the results much better through a scale of their own
        // than through K, its centipawns are not this evaluation's, and a blend read through K asks
        // the evaluation for the judge's scale (see --score-scale).
        say("The scores alone against the results: error %.6f at K, %.6f at their own scale %.6f\n",
            judgeErrorAtScale(context.k, &scales.judge), judgeErrorAtScale(scales.own, &scales.judge),
            scales.own);
    }
    if (options.lambda < 1)
        say("Targets: %g x result + %g x sigmoid(%s x score / 400) for the %llu fitted positions with a score\n",
            options.lambda, 1 - options.lambda, scales.text, (unsigned long long)scales.judged);

    // Steps 4 to 6: the descent, the yardstick, the memory.
    const Fitted fitted = descend(options, start, context, scorer, startError, startHeld, held, began);
    if (options.lambda < 1) reportResultsAlone(scorer, context, start, fitted.params, held);
    reportMemory(scorer);

    // Step 7: the set written, and the last lines.
    const std::string header =
        resultHeader(options, scorer, context, scales, startError, startHeld, fitted, held);
    if (!writeSet(options.out, fitted.params, header.c_str(), keys.params)) {
        std::fprintf(stderr, "tune: %s cannot be written\n", options.out);
        return 1;
    }
    if (held) std::printf("Held-out error: %.6f -> %.6f\n", startHeld, fitted.heldError);
    else std::printf("Held-out error: no position held out\n");
    std::printf("Wrote %s\n", options.out);
    std::printf("Error: %.6f -> %.6f\n", startError, fitted.error);
    return 0;
}
