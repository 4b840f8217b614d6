/*
 * Fits the network's weights by Adam on a pool of threads. A step makes two passes through the
 * pool: first each thread runs its slice of the batch forward and backward into its own gradient
 * buffer, then each merges one range of weights across the buffers and updates it. The passes
 * can't overlap, because run returns only when every thread is done. Forward passes read model
 * while Adam moves params, so whoever changes params must bring model up to date before the next
 * pass.
 */
#include "nnue/training.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nnue/random.h"

// Threads are numbered from 1 because run does index 0 on the calling thread. A pool of size 1
// starts none, and run then finds busy at 0 and doesn't wait.
Pool::Pool(int size) : count(size) {
    for (int t = 1; t < count; t++) threads.emplace_back([this, t] { serve(t); });
}

Pool::~Pool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    started.notify_all();
    for (std::thread& t : threads) t.join();
}

void Pool::serve(int index) {
    // The number of the last job this thread took. Comparing it with generation lets a thread that
    // missed the notification still find the new job, and keeps it from doing one job twice.
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* work;
        {
            std::unique_lock<std::mutex> lock(mutex);
            started.wait(lock, [&] { return quit || generation != seen; });
            if (quit) return;
            seen = generation;
            work = job;
        }
        (*work)(index);
        std::lock_guard<std::mutex> lock(mutex);
        if (--busy == 0) finished.notify_one();
    }
}

void Pool::run(const std::function<void(int)>& work) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only a pointer is kept: the caller's function stays alive because run doesn't return
        // before busy is back to 0.
        job = &work;
        busy = count - 1;
        generation++;
    }
    started.notify_all();
    work(0);
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return busy == 0; });
}

namespace {

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// [begin, end) of slice `index` of n things cut into `count` slices, every boundary a multiple of unit.
void slice(size_t n, int count, int index, size_t unit, size_t& begin, size_t& end) {
    // For n = 100, count = 3 and unit = 16 there are 7 units, and the slices are [0, 32), [32, 64)
    // and [64, 100). One slice's end is computed just as the next one's beginning, so nothing is
    // left out or done twice; with fewer units than threads some slices are empty.
    const size_t units = (n + unit - 1) / unit;
    begin = std::min(n, units * size_t(index) / size_t(count) * unit);
    end = std::min(n, units * size_t(index + 1) / size_t(count) * unit);
}

// How many positions ahead of its use a record is asked for: enough to cover a trip to memory.
constexpr size_t Ahead = 16;

constexpr double Beta1 = 0.9, Beta2 = 0.999, Epsilon = 1e-8;

}  // namespace

Trainer::Trainer(const Shape& s, const LossSettings& l, const TrainingData& d, const Kernels& k, Pool& p)
    : shape(s), layout(layoutOf(s)), loss(l), data(d), kernels(k), pool(p) {
    params.assign(layout.total, 0.0f);
    moment1.assign(layout.total, 0.0f);
    moment2.assign(layout.total, 0.0f);
    model.assign(layout.total, 0.0f);
    grads.assign(pool.size(), FloatArray(layout.total, 0.0f));
    scratch.assign(pool.size(), FloatArray(size_t(4) * shape.hidden, 0.0f));
    lossSums.assign(size_t(pool.size()) * 8, 0.0);  // a cache line each
}

// Uniform within +-1/sqrt(fan-in), as common float layers start: the transformer's from the 768
// inputs, the output's from the 2 x hidden activations, the output bias at 0.
void Trainer::initialise(uint64_t deal) {
    Random random{deal};
    const double ft = 1 / std::sqrt(double(Inputs)), out = 1 / std::sqrt(2.0 * shape.hidden);
    std::fill(params.begin(), params.end(), 0.0f);
    for (size_t i = layout.table; i < layout.outWeights; i++) params[i] = float((2 * random.unit() - 1) * ft);
    for (size_t i = layout.outWeights; i < layout.outBias; i++)
        params[i] = float((2 * random.unit() - 1) * out);
    // Moments and step count are reset together: the bias correction in adam assumes moments that
    // were zero at step 0.
    std::fill(moment1.begin(), moment1.end(), 0.0f);
    std::fill(moment2.begin(), moment2.end(), 0.0f);
    steps = 0;
    refreshModel();
}

void Trainer::refreshModel() {
    if (loss.quantisedForward) roundToGrid(shape, params.data(), model.data(), 0, layout.total);
    else model = params;
}

void Trainer::shuffle(uint64_t deal, int epoch, std::vector<uint32_t>& order) const {
    order = data.training;
    Random random{deal * 0x2545f4914f6cdd1dull + uint64_t(epoch)};
    for (size_t i = order.size(); i > 1; i--) std::swap(order[i - 1], order[random.below(i)]);
}

double Trainer::lossOf(const TrainingRecord& r, float out, double& slope) const {
    // Result and score are turned round when side is not 0: a result of 2 counts as 1.0 for side 0
    // and as 0.0 otherwise.
    const double result = r.side == 0 ? r.result / 2.0 : 1 - r.result / 2.0;
    const double score = r.side == 0 ? r.score : -r.score;
    const double target = loss.lambda * result + (1 - loss.lambda) * sigmoid(score / loss.scoreScale);
    const double k = Scale / loss.scoreScale;
    const double prediction = sigmoid(double(out) * k);
    const double diff = prediction - target;
    double value, dPrediction;
    if (loss.power == 2) {
        value = diff * diff;
        dPrediction = 2 * diff;
    } else {
        const double size = std::abs(diff);
        value = std::pow(size, loss.power);
        // At a difference of 0 the slope is set to 0, since the pow would be infinite for a power
        // below 1 and the sign has no meaning there.
        dPrediction = size > 0 ? loss.power * std::pow(size, loss.power - 1) * (diff > 0 ? 1 : -1) : 0;
    }
    slope = dPrediction * prediction * (1 - prediction) * k;
    return value;
}

double Trainer::step(const uint32_t* batch, size_t count, double lr) {
    const int h = shape.hidden;
    const double perPosition = 1.0 / double(count);
    pool.run([&](int t) {
        size_t begin, end;
        slice(count, pool.size(), t, 1, begin, end);
        float* grad = grads[t].data();
        float* acc = scratch[t].data();
        float* accGrad = acc + 2 * h;
        double sum = 0;
        Features f;
        for (size_t i = begin; i < end; i++) {
            // The batch's records lie anywhere in memory: each is asked for well before it is read.
            if (i + Ahead < end) __builtin_prefetch(&data.records[batch[i + Ahead]]);
            const TrainingRecord& r = data.records[batch[i]];
            extractFeatures(r, shape, f);
            const float out = networkOutput(shape, model.data(), f, kernels, acc);
            double slope;
            sum += lossOf(r, out, slope);
            // The gradient of the batch's mean, in floats from here on: the double's rounding
            // hides any difference between the libraries' exp.
            const float g = float(slope * perPosition);
            // Each bucket has its own 2 x hidden output weights: with hidden = 256, bucket 3
            // starts 1536 floats in.
            const size_t bucket = size_t(f.bucket) * 2 * h;
            const float* weights = model.data() + layout.outWeights + bucket;
            float* weightGrad = grad + layout.outWeights + bucket;
            kernels.backward(acc, weights, g, weightGrad, accGrad, h, shape.activation);
            kernels.backward(acc + h, weights + h, g, weightGrad + h, accGrad + h, h, shape.activation);
            grad[layout.outBias + f.bucket] += g;
            kernels.scatter(grad + layout.table, accGrad, f.rows[0], f.count, h);
            kernels.scatter(grad + layout.table, accGrad + h, f.rows[1], f.count, h);
        }
        lossSums[size_t(t) * 8] = sum;
    });
    // Counted before adam runs: at steps = 0 both of its corrections would be 0, and it divides by
    // them.
    steps++;
    pool.run([&](int t) { adam(t, lr); });
    double sum = 0;
    for (int t = 0; t < pool.size(); t++) sum += lossSums[size_t(t) * 8];
    return sum;
}

// Adds the threads' gradients for this thread's range of weights into the first thread's
// buffer, in thread order, clears them, and takes the Adam step there.
void Trainer::adam(int thread, double lr) {
    size_t begin, end;
    slice(layout.total, pool.size(), thread, Lanes, begin, end);
    float* sum = grads[0].data();
    for (int t = 1; t < pool.size(); t++) {
        float* other = grads[t].data();
        for (size_t i = begin; i < end; i++) {
            sum[i] = sum[i] + other[i];
            other[i] = 0.0f;
        }
    }
    // Bias correction for both moments. At step 1 rate is 10 x lr and m is 0.1 x g, while sqrt(v)
    // / root2 is |g|, so a weight moves by about lr whatever its gradient's size, as long as that
    // is well above eps.
    const float rate = float(lr / (1 - std::pow(Beta1, double(steps))));
    const float root2 = float(std::sqrt(1 - std::pow(Beta2, double(steps))));
    const float b1 = float(Beta1), b2 = float(Beta2), c1 = float(1 - Beta1), c2 = float(1 - Beta2);
    const float eps = float(Epsilon);
    float* w = params.data();
    float* m = moment1.data();
    float* v = moment2.data();
    for (size_t i = begin; i < end; i++) {
        const float g = sum[i];
        sum[i] = 0.0f;
        m[i] = b1 * m[i] + c1 * g;
        v[i] = b2 * v[i] + c2 * (g * g);
        w[i] = w[i] - rate * m[i] / (std::sqrt(v[i]) / root2 + eps);
    }
    // The part of this thread's range that holds output weights; if there is none, low is not
    // below high and the loop does nothing. The clamp comes before model is written so that model
    // gets the limited values.
    const size_t low = std::max(begin, layout.outWeights), high = std::min(end, layout.outBias);
    for (size_t i = low; i < high; i++) w[i] = std::min(OutWeightLimit, std::max(-OutWeightLimit, w[i]));
    if (loss.quantisedForward) roundToGrid(shape, w, model.data(), begin, end);
    else std::copy(w + begin, w + end, model.data() + begin);
}

// Uses the same scratch and lossSums as step, so the two must not run at once on one trainer.
double Trainer::meanLoss(const std::vector<uint32_t>& list) {
    if (list.empty()) return std::numeric_limits<double>::quiet_NaN();
    pool.run([&](int t) {
        size_t begin, end;
        slice(list.size(), pool.size(), t, 1, begin, end);
        float* acc = scratch[t].data();
        double sum = 0, slope;
        Features f;
        for (size_t i = begin; i < end; i++) {
            const TrainingRecord& r = data.records[list[i]];
            extractFeatures(r, shape, f);
            sum += lossOf(r, networkOutput(shape, model.data(), f, kernels, acc), slope);
        }
        lossSums[size_t(t) * 8] = sum;
    });
    double sum = 0;
    for (int t = 0; t < pool.size(); t++) sum += lossSums[size_t(t) * 8];
    return sum / double(list.size());
}
