// nnue-train: fits the engine's network (docs/nnue.md) to training positions and writes it in the
// engine's format, quantised; or, with --eval, prints a network's float and integer evaluations
// of positions given as FENs.
//
//   nnue-train --data FILE... --out FILE.nnue [--epochs N] [--threads N] [--batch N] [--lr X]
//              [--lr-end X] [--lambda L] [--score-scale S] [--power P] [--hidden H]
//              [--buckets 1|8] [--activation screlu|crelu] [--kings none|mirror|buckets]
//              [--holdout PCT] [--log FILE.csv]
//              [--plot FILE.png] [--checkpoint FILE] [--resume [FILE]] [--deal N] [--simd WHICH]
//              [--quant-aware on|off] [--stop-after N]
//   nnue-train --eval FILE.nnue --fens FILE [--checkpoint FILE] [--simd WHICH]
//   nnue-train --eval FILE --net FILE.nnue [--checkpoint FILE]    (as tools/nnue/train.py has it)
//
// Every record of every file is read into memory. The games whose number modulo 100 is below
// --holdout are held out whole and only evaluated. Each epoch goes through the other positions
// once in an order of its own, in batches, each batch one Adam step (the forward passes use the
// weights rounded as the network file holds them, unless --quant-aware off); the learning rate falls
// from --lr to --lr-end along a half cosine over all the steps of the run. After each epoch the
// network file, the checkpoint (FILE.ckpt beside FILE.nnue, or --checkpoint) and a line of the
// --log CSV file are written; at the end the --plot picture of the log is drawn by
// tools/nnue/plot_loss.py. --resume goes on from the checkpoint with the same settings, up to
// --epochs in all, as the uninterrupted fit would have; --stop-after N ends a run after its Nth
// epoch, so that a long fit can be run a few epochs at a time.
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nnue/checkpoint.h"
#include "nnue/data.h"
#include "nnue/kernels.h"
#include "nnue/network.h"
#include "nnue/training.h"

#ifndef OSTREL_PLOT_SCRIPT
// Relative to the working directory unless the build defines another path.
#define OSTREL_PLOT_SCRIPT "tools/nnue/plot_loss.py"
#endif

namespace {

// Returns 2, the status for a command line that does not read, so that callers can write "return
// usage()"; fail gives 1 for everything that goes wrong later.
int usage() {
    std::fprintf(
        stderr,
        "usage: nnue-train --data FILE... --out FILE.nnue [options]\n"
        "       nnue-train --eval FILE.nnue --fens FILE [--checkpoint FILE] [--simd WHICH]\n"
        "       nnue-train --eval FILE --net FILE.nnue [--checkpoint FILE]\n"
        "  --data FILE...        training positions (.bin, 32 bytes each), one or more files\n"
        "  --out FILE.nnue       the network, quantised, written after every epoch\n"
        "  --epochs N            passes over the training positions (default 10)\n"
        "  --threads N           threads (default: one per core)\n"
        "  --batch N             positions a step (default 16384)\n"
        "  --lr X                Adam's learning rate at the start (default 0.001)\n"
        "  --lr-end X            the rate at the end, reached along a half cosine (default lr / 100)\n"
        "  --lambda L            target = L x result + (1 - L) x sigmoid(score / S) (default 0.5)\n"
        "  --score-scale S       S above; the prediction is sigmoid(eval / S) (default 400)\n"
        "  --power P             the loss is mean |prediction - target|^P (default 2)\n"
        "  --hidden H            the transformer's width, a multiple of 32 from 256 to 1024 (default 256)\n"
        "  --buckets 1|8         output buckets by the number of men (default 1)\n"
        "  --activation WHICH    screlu or crelu (default screlu)\n"
        "  --kings WHICH         how each side's king places its features: none, mirror (the board\n"
        "                        mirrored while it is on the e to h files) or buckets (mirrored, and in\n"
        "                        4 sets of features by its square) (default none)\n"
        "  --holdout PCT         games held out: those whose number modulo 100 is below PCT (default 2)\n"
        "  --log FILE.csv        epoch,train_loss,heldout_loss,positions_per_second,seconds per epoch\n"
        "  --plot FILE.png       the log's two losses drawn at the end (needs --log)\n"
        "  --checkpoint FILE     where the fit is saved to resume from (default FILE.ckpt beside --out)\n"
        "  --resume [FILE]       go on from the checkpoint (or from FILE, which is then the checkpoint)\n"
        "  --stop-after N        end after epoch N of the --epochs (whose schedule it keeps), to resume later\n"
        "  --deal N              the start of the random numbers: weights and orders (default 1)\n"
        "  --simd WHICH          auto, avx512, avx2 or plain: the same results from each (default auto)\n"
        "  --quant-aware on|off  the forward passes use the weights as the network file rounds them, the\n"
        "                        gradient passing to the float weights (default on); off: the float weights\n"
        "  --eval FILE.nnue      for each FEN of --fens a line FLOAT INT FEN: the fitted model's centipawns\n"
        "                        from the checkpoint (- without one) and the file's integer evaluation, both\n"
        "                        from the side to move's view\n");
    return 2;
}

// Some defaults stand for "not given": threads 0, a negative lrEnd and an empty checkpoint are
// filled in at the end of readOptions, while stopAfter 0 stays and means no early end. An empty
// eval selects the fit.
struct Options {
    std::vector<std::string> data;
    std::string out, log, plot, checkpoint, simd = "auto", eval, fens, net;
    int epochs = 10, stopAfter = 0, threads = 0, batch = 16384;
    double holdout = 2;
    double lr = 0.001, lrEnd = -1;
    LossSettings loss;
    Shape shape;
    bool resume = false;
    uint64_t deal = 1;
};

bool readInt(const char* text, long low, long high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be the number, so "10x" and an empty word are refused. A number too
    // large for long comes back as the largest long, which the range test then refuses. value
    // changes only on success.
    if (end == text || *end || v < low || v > high) return false;
    value = int(v);
    return true;
}

bool readReal(const char* text, double low, double high, double& value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Written as a negated "inside the range" because strtod reads "nan", for which every
    // comparison is false: testing v < low || v > high would let it through.
    if (end == text || *end || !(v >= low && v <= high)) return false;
    value = v;
    return true;
}

// 0 when the command line reads, else the status to end with.
int readOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const std::string flag = argv[i];
        // Handled before the flags that need a value, since its file is optional: the next word is
        // taken as the checkpoint unless it starts with "--".
        if (flag == "--resume") {
            o.resume = true;
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2)) o.checkpoint = argv[++i];
            continue;
        }
        // Takes every word up to the next one starting with "--"; a second --data adds its files
        // to the first's.
        if (flag == "--data") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2)) o.data.push_back(argv[++i]);
            if (o.data.empty()) return usage();
            continue;
        }
        // Each flag from here on takes exactly one value, whatever that word looks like.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        bool ok = true;
        // Each branch stores its value or clears ok, and the one test after the chain turns a
        // refused value into the usage text. For --buckets the remainder test leaves just 1 and 8
        // out of 1 to 8, as both give 1 when divided by 7.
        if (flag == "--out") o.out = value;
        else if (flag == "--log") o.log = value;
        else if (flag == "--plot") o.plot = value;
        else if (flag == "--checkpoint") o.checkpoint = value;
        else if (flag == "--eval") o.eval = value;
        else if (flag == "--fens") o.fens = value;
        else if (flag == "--net") o.net = value;
        else if (flag == "--simd") o.simd = value;
        else if (flag == "--epochs") ok = readInt(value, 1, 100000, o.epochs);
        else if (flag == "--stop-after") ok = readInt(value, 1, 100000, o.stopAfter);
        else if (flag == "--threads") ok = readInt(value, 1, 1024, o.threads);
        else if (flag == "--batch") ok = readInt(value, 1, 1 << 24, o.batch);
        else if (flag == "--holdout") ok = readReal(value, 0, 99.999, o.holdout);
        else if (flag == "--hidden")
            // The widths the engine loads.
            ok = readInt(value, 256, 1024, o.shape.hidden) && o.shape.hidden % 32 == 0;
        else if (flag == "--buckets") ok = readInt(value, 1, 8, o.shape.buckets) && o.shape.buckets % 7 == 1;
        else if (flag == "--lr") ok = readReal(value, 1e-9, 10, o.lr);
        else if (flag == "--lr-end") ok = readReal(value, 0, 10, o.lrEnd);
        else if (flag == "--lambda") ok = readReal(value, 0, 1, o.loss.lambda);
        else if (flag == "--score-scale") ok = readReal(value, 1, 100000, o.loss.scoreScale);
        else if (flag == "--power") ok = readReal(value, 1, 10, o.loss.power);
        else if (flag == "--deal") {
            // Not read by readInt, whose int could not hold the full 64 bits of a deal.
            char* end = nullptr;
            o.deal = std::strtoull(value, &end, 10);
            ok = end != value && !*end;
        } else if (flag == "--quant-aware") {
            const std::string which = value;
            // An unknown word still sets the field, as if it were "off", but ok is false then and
            // the program ends before using it. The two flags below work the same way.
            ok = which == "on" || which == "off";
            o.loss.quantisedForward = which == "on";
        } else if (flag == "--activation") {
            const std::string which = value;
            ok = which == "screlu" || which == "crelu";
            o.shape.activation = which == "crelu" ? CReLU : SCReLU;
        } else if (flag == "--kings") {
            const std::string which = value;
            ok = which == "none" || which == "mirror" || which == "buckets";
            o.shape.kings = which == "buckets" ? MirroredFourBuckets
                          : which == "mirror"  ? Mirrored
                                               : NoKingLayout;
        } else return usage();
        if (!ok) return usage();
    }
    // The other trainer's way of asking: --eval FENS --net FILE.nnue.
    if (!o.net.empty()) {
        // In this form --eval names the FENs and --net the network. The two are moved to where the
        // usual form has them, so nothing after this needs to know of --net; --fens beside it
        // would name the FENs twice.
        if (o.eval.empty() || !o.fens.empty()) return usage();
        o.fens = o.eval;
        o.eval = o.net;
    }
    // Without --eval this is a fit, which needs data and an output file; with it, an evaluation,
    // which needs FENs.
    if (o.eval.empty() ? o.data.empty() || o.out.empty() : o.fens.empty()) return usage();
    if (!o.plot.empty() && o.log.empty()) return usage();
    // Filled in after the loop so that it follows --lr wherever that stands: 0.001 gives 0.00001.
    // An explicit --lr-end 0 is not negative and is kept.
    if (o.lrEnd < 0) o.lrEnd = o.lr / 100;
    // hardware_concurrency may return 0 when the number of cores is not known; the fit then gets
    // one thread.
    if (o.threads == 0) o.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Must come after the --net exchange, so that o.eval already names the network and not the
    // FENs.
    if (o.checkpoint.empty()) o.checkpoint = checkpointPathFor(o.eval.empty() ? o.out : o.eval);
    return 0;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "nnue-train: %s\n", why.c_str());
    return 1;
}

// 1234567 as "1,234,567".
std::string grouped(double value) {
    const std::string digits = std::to_string(std::llabs(std::llround(value)));
    std::string text = value < -0.5 ? "-" : "";
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes wherever the digits still to come are a multiple of three: with the 7
        // digits of 1234567, before index 1 (6 left) and index 4 (3 left).
        if (i && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 seconds reads "1m00s" and never "60s"; 3725
    // seconds reads "1h02m".
    const int64_t s = int64_t(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%" PRId64 "h%02dm", s / 3600, int(s / 60 % 60));
    else if (s >= 60) std::snprintf(text, sizeof text, "%dm%02ds", int(s / 60), int(s % 60));
    else std::snprintf(text, sizeof text, "%ds", int(s));
    return text;
}

// The steady clock does not jump when the system's time is set, so rates and times left stay
// meaningful.
double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string quoted(const std::string& word) {
    std::string out = "'";
    // Inside single quotes the shell takes every character literally except the quote itself,
    // which has to close the string, appear escaped and open it again: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// ---- The evaluation mode

int evaluatePositions(const Options& o, const Kernels& kernels) {
    std::string bytes, why;
    if (!readWhole(o.eval, bytes)) return fail(o.eval + ": cannot be read");
    Quantised net;
    if (!decodeNetwork(bytes, net, why)) return fail(o.eval + ": " + why);
    // The float network only where the checkpoint is this file's.
    Checkpoint c;
    bool withFloat = false;
    // Opened only to see whether it is there. A missing checkpoint just leaves out the float
    // column, while one that cannot be read or belongs to another network ends the run.
    FILE* exists = std::fopen(o.checkpoint.c_str(), "rb");
    if (exists) {
        std::fclose(exists);
        if (!readCheckpoint(o.checkpoint, c, why)) return fail(why);
        // Rounded in place. A fit with rounded forward passes was measured on these values, so the
        // float column has to use them rather than the raw parameters.
        if (c.quantisedForward) roundToGrid(c.shape, c.params.data(), c.params.data(), 0, c.params.size());
        // train stores in the checkpoint the checksum of the network written with it, so equal
        // sums mean that both files come from the same epoch of the same fit.
        if (c.networkChecksum != networkChecksum(bytes))
            return fail(o.checkpoint + ": a checkpoint of another network than " + o.eval);
        withFloat = true;
    }
    std::string text;
    if (!readWhole(o.fens, text)) return fail(o.fens + ": cannot be read");
    // Every line is read before any is printed: a file with a line that is no FEN gives nothing.
    std::vector<std::string> fens;
    std::vector<TrainingRecord> records;
    int line = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string fen = text.substr(at, end - at);
        // For a last line without a newline this goes past the end of the text, which ends the
        // loop as well.
        at = end + 1;
        // Counted before blank and comment lines are skipped, so that the number in a message is
        // the line's place in the file.
        line++;
        while (!fen.empty() && (fen.back() == '\r' || fen.back() == ' ')) fen.pop_back();
        if (fen.empty() || fen[0] == '#') continue;
        TrainingRecord r;
        if (!recordFromFen(fen, r)) return fail(o.fens + ": line " + std::to_string(line) + " is not a FEN");
        fens.push_back(fen);
        records.push_back(r);
    }
    // Sized, like the features below, by the network file's shape, though networkOutput is given
    // the checkpoint's. The checksum test above is what ties the two shapes together.
    FloatArray acc(size_t(2) * net.shape.hidden);
    int overflows = 0;
    for (size_t i = 0; i < records.size(); i++) {
        Features f;
        extractFeatures(records[i], net.shape, f);
        bool overflow = false;
        const int integer = integerEvaluation(net, f, overflow);
        // Adds 1 for a position whose sum wrapped. Its line is still printed, and the total goes
        // to stderr so that stdout keeps one line for each FEN.
        overflows += overflow;
        // The float output is in units of Scale centipawns, so 0.25 prints as 100.000. Without a
        // checkpoint a "-" keeps the line at three fields.
        if (withFloat)
            std::printf("%.3f %d %s\n",
                        double(networkOutput(c.shape, c.params.data(), f, kernels, acc.data())) * Scale,
                        integer, fens[i].c_str());
        else std::printf("- %d %s\n", integer, fens[i].c_str());
    }
    if (overflows) std::fprintf(stderr, "nnue-train: %d positions overflowed a 32-bit sum\n", overflows);
    return 0;
}

// ---- The fit

int train(const Options& o, const Kernels& kernels) {
    TrainingData data;
    std::string why;
    const auto loading = std::chrono::steady_clock::now();
    if (!loadData(o.data, o.holdout, data, why)) return fail(why);
    // With no positions an epoch would have no steps and its mean loss would be 0 / 0.
    if (data.training.empty()) return fail("no position to train on");
    std::fprintf(stderr, "%s positions from %zu files in %.1f s (%s MB): %s to train on, %s held out\n",
                 grouped(double(data.records.size())).c_str(), o.data.size(), since(loading),
                 grouped(double(data.records.size() * sizeof(TrainingRecord)) / 1e6).c_str(),
                 grouped(double(data.training.size())).c_str(), grouped(double(data.heldOut.size())).c_str());

    // Declared before the trainer that uses it, so that it is destroyed after it.
    Pool pool(o.threads);
    Trainer trainer(o.shape, o.loss, data, kernels, pool);
    int firstEpoch = 0;
    double seconds = 0;
    if (o.resume) {
        Checkpoint c;
        if (!readCheckpoint(o.checkpoint, c, why)) return fail(why);
        // Only what decides the form of the network and its forward pass is compared. The learning
        // rates, batch size, loss settings and deal are not, and must be given as before for the
        // fit to go on as it would have.
        if (c.shape.hidden != o.shape.hidden || c.shape.buckets != o.shape.buckets
            || c.shape.activation != o.shape.activation || c.shape.kings != o.shape.kings
            || c.quantisedForward != o.loss.quantisedForward)
            return fail(o.checkpoint + ": a fit of another network than --hidden, --buckets, --activation,"
                        + " --kings and --quant-aware say");
        // Adam's next step depends on both moments and on the step count as well as on the
        // parameters; with the parameters alone the fit would go on differently.
        trainer.params = std::move(c.params);
        trainer.moment1 = std::move(c.moment1);
        trainer.moment2 = std::move(c.moment2);
        trainer.steps = c.steps;
        trainer.refreshModel();
        // The count of finished epochs is also the zero-based index of the next one. The seconds
        // carry on too, so the log's time column keeps rising across runs.
        firstEpoch = c.epochs;
        seconds = c.seconds;
        std::fprintf(stderr, "resumed from %s after epoch %d\n", o.checkpoint.c_str(), firstEpoch);
    } else {
        trainer.initialise(o.deal);
    }
    FILE* log = nullptr;
    if (!o.log.empty()) {
        // Only a resumed fit whose log exists appends to it. A fresh fit empties the file, and
        // both it and a resumed fit without a log start with the header line.
        FILE* old = o.resume ? std::fopen(o.log.c_str(), "r") : nullptr;
        if (old) std::fclose(old);
        log = std::fopen(o.log.c_str(), old ? "a" : "w");
        if (!log) return fail(o.log + ": cannot be written");
        if (!old) std::fprintf(log, "epoch,train_loss,heldout_loss,positions_per_second,seconds\n");
        std::fflush(log);
    }
    std::fprintf(
        stderr,
        "hidden %d, %s, %d bucket%s, kings %s; batch %d, lr %g to %g, lambda %g, scale %g; %d threads, %s\n",
        o.shape.hidden, o.shape.activation == SCReLU ? "screlu" : "crelu", o.shape.buckets,
        o.shape.buckets > 1 ? "s" : "",
        o.shape.kings == MirroredFourBuckets ? "buckets"
        : o.shape.kings == Mirrored          ? "mirror"
                                             : "none",
        o.batch, o.lr, o.lrEnd, o.loss.lambda, o.loss.scoreScale, pool.size(), kernels.name);

    const size_t n = data.training.size(), batch = size_t(o.batch);
    // Rounded up, so a last, smaller batch takes what is left: 100000 positions in batches of
    // 16384 make 7 steps, the last of 1696. The total counts all of --epochs and not --stop-after,
    // which keeps the learning rate's curve the same for a fit run in pieces.
    const size_t stepsPerEpoch = (n + batch - 1) / batch, totalSteps = stepsPerEpoch * size_t(o.epochs);
    const double pi = std::acos(-1.0);
    std::vector<uint32_t> order;
    double runPositions = 0, runSeconds = 0;  // this run's training, for the time left
    auto lastReport = std::chrono::steady_clock::now();
    // --stop-after counts from the start of the fit, not of this run: resumed after epoch 3 with
    // --stop-after 5, two more are trained. When that epoch is already reached the loop does not
    // run and only the plot may follow.
    const int lastEpoch = o.stopAfter ? std::min(o.stopAfter, o.epochs) : o.epochs;
    for (int epoch = firstEpoch; epoch < lastEpoch; epoch++) {
        const auto start = std::chrono::steady_clock::now();
        // The deal and the epoch's number are passed in, so a resumed run asks for the same order
        // as an uninterrupted one.
        trainer.shuffle(o.deal, epoch, order);
        double lossSum = 0;
        for (size_t s = 0; s < stepsPerEpoch; s++) {
            // The rate is worked out from the step's place in the whole fit and not from the
            // previous rate, so resuming lands on the same curve. Step 0 has cosine 1 and gives
            // lr; halfway the cosine is 0 and gives the mean of the two ends, 0.000505 for 0.001
            // and 0.00001.
            const size_t global = size_t(epoch) * stepsPerEpoch + s;
            const double lr =
                o.lrEnd + (o.lr - o.lrEnd) * 0.5 * (1 + std::cos(pi * double(global) / double(totalSteps)));
            const size_t first = s * batch, count = std::min(batch, n - first);
            // step returns the batch's summed loss, not its mean: the sum is divided by positions
            // only when reported, so a short last batch weighs no more than its size.
            lossSum += trainer.step(order.data() + first, count, lr);
            if (since(lastReport) >= 5) {
                lastReport = std::chrono::steady_clock::now();
                const double done = double(first + count), elapsed = since(start);
                // Averaged over all of this run's training so far, without the time spent on
                // held-out positions and files, so one slow stretch moves the estimate little.
                const double rate = (runPositions + done) / (runSeconds + elapsed);
                // Positions left up to --epochs: with 10 epochs, halfway through the one with
                // index 3, 7n - 0.5n = 6.5n.
                const double left = (double(o.epochs - epoch) * double(n) - done) / rate;
                std::fprintf(stderr, "epoch %d/%d  %5.1f%%  %s pos/s  loss %.6f  lr %.2e  left %s\n", epoch + 1,
                             o.epochs, 100 * done / double(n), grouped(rate).c_str(), lossSum / done, lr,
                             duration(left).c_str());
            }
        }
        // Taken before the held-out evaluation, so that the logged speed is that of training
        // alone.
        const double trainSeconds = since(start);
        runPositions += double(n);
        runSeconds += trainSeconds;
        // The two losses are measured differently: the training loss is gathered while the weights
        // change during the epoch, the held-out loss with the weights at its end.
        const double heldOut = trainer.meanLoss(data.heldOut), trainLoss = lossSum / double(n);
        const double rate = double(n) / trainSeconds;

        const std::string network = encodeNetwork(quantise(trainer.shape, trainer.params.data()));
        Checkpoint c;
        c.shape = trainer.shape;
        c.epochs = epoch + 1;
        c.quantisedForward = o.loss.quantisedForward;
        c.steps = trainer.steps;
        // Includes the held-out evaluation and the encoding, but not the writing below, since the
        // sum itself goes into the checkpoint.
        seconds += since(start);
        c.seconds = seconds;
        c.networkChecksum = networkChecksum(network);
        // Copied, not moved: the trainer goes on with these arrays in the next epoch.
        c.params = trainer.params;
        c.moment1 = trainer.moment1;
        c.moment2 = trainer.moment2;
        // The network goes first, and if it cannot be written the checkpoint is not attempted. A
        // run that ends between the two leaves a new network beside an older checkpoint: resuming
        // needs only the checkpoint, and evaluation refuses the pair by its checksum.
        if (!writeWhole(o.out, network, why) || !writeCheckpoint(o.checkpoint, c, why)) return fail(why);
        if (log) {
            std::fprintf(log, "%d,%.8f,%.8f,%.0f,%.1f\n", epoch + 1, trainLoss, heldOut, rate, seconds);
            // Flushed each epoch, so the log can be followed during a long fit and keeps its rows
            // if the run is cut off.
            std::fflush(log);
        }
        std::fprintf(stderr, "epoch %d/%d  train loss %.6f  held-out loss %.6f  %s pos/s  %.1f s\n", epoch + 1,
                     o.epochs, trainLoss, heldOut, grouped(rate).c_str(), since(start));
    }
    if (log) std::fclose(log);
    // The network, checkpoint and log are complete by now; a failure from here on gives status 1
    // but loses nothing of the fit.
    if (!o.plot.empty()) {
        const std::string script = OSTREL_PLOT_SCRIPT;
        FILE* exists = std::fopen(script.c_str(), "r");
        if (!exists) return fail("no plot drawn: " + script + " is not there");
        std::fclose(exists);
        // The command passes through a shell, so each path is quoted to stay one argument even
        // with spaces or quotes in it.
        const std::string command =
            "/usr/bin/python3 " + quoted(script) + " " + quoted(o.log) + " " + quoted(o.plot);
        if (std::system(command.c_str()) != 0) return fail("no plot drawn: " + command + " failed");
        std::fprintf(stderr, "plot: %s\n", o.plot.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int status = readOptions(argc, argv, o)) return status;
    // Chosen before any file is read, so an instruction set this processor lacks is reported at
    // once and not after a long load.
    const Kernels* kernels = kernelsFor(o.simd.c_str());
    if (!kernels)
        return fail("--simd " + o.simd + ": not a path this processor runs (auto, avx512, avx2, plain)");
    return o.eval.empty() ? train(o, *kernels) : evaluatePositions(o, *kernels);
}
