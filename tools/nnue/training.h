// The fit itself: the float network, its Adam moments, and the steps that move them, run on a
// pool of threads. Each thread takes a slice of the batch and sums its gradient into buffers of
// its own; the slices' sums are then added in thread order and the Adam step taken, each thread
// over its own range of the weights. With the same data, settings and thread count, a run gives
// the same bits on any processor (nnue/kernels.h).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "nnue/data.h"
#include "nnue/network.h"

// Storage on cache lines of its own, for the SIMD loads and so that no two threads share a line.
template <typename T>
struct CacheAligned {
    using value_type = T;
    CacheAligned() = default;
    template <typename U>
    CacheAligned(const CacheAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const CacheAligned&) const { return true; }
};
using FloatArray = std::vector<float, CacheAligned<float>>;

// Threads that run one job at a time, each with its index; the caller's thread is index 0.
class Pool {
public:
    explicit Pool(int threads);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    int size() const { return count; }
    // job(t) for every t below size(), back when all have returned.
    void run(const std::function<void(int)>& job);

private:
    void serve(int index);
    int count;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable started, finished;
    const std::function<void(int)>* job = nullptr;
    uint64_t generation = 0;
    int busy = 0;
    bool quit = false;
};

// What the fit minimises: mean |prediction - target|^power, prediction = sigmoid(eval / scale)
// and target = lambda x result + (1 - lambda) x sigmoid(score / scale), all from the side to
// move's view.
struct LossSettings {
    double lambda = 0.5;
    double scoreScale = 400;
    double power = 2;
    // The forward passes take the weights rounded to the network file's grid (the gradient goes
    // on to the float weights as if the rounding were not there), so that the model fitted, its
    // losses, and the file are one network; else they take the float weights themselves.
    bool quantisedForward = true;
};

class Trainer {
public:
    Trainer(const Shape& shape, const LossSettings& loss, const TrainingData& data, const Kernels& kernels,
            Pool& pool);

    // The starting weights, drawn from the given deal.
    void initialise(uint64_t deal);
    // The order of the training positions in the given epoch: the same for the same deal and
    // epoch, so that a resumed fit goes on as the uninterrupted one would.
    void shuffle(uint64_t deal, int epoch, std::vector<uint32_t>& order) const;
    // One Adam step on the positions of batch at learning rate lr; the sum of their losses before it.
    double step(const uint32_t* batch, size_t count, double lr);
    // The mean loss of the positions of list (NaN for none), without a step.
    double meanLoss(const std::vector<uint32_t>& list);

    // The model the forward passes use, from params: after initialise, and after params are set.
    void refreshModel();

    const Shape shape;
    const Layout layout;
    FloatArray params, moment1, moment2;
    FloatArray model;
    uint64_t steps = 0;  // Adam steps taken

private:
    // The loss of one position, and d loss / d output for it.
    double lossOf(const TrainingRecord& r, float out, double& slope) const;
    void adam(int thread, double lr);

    const LossSettings loss;
    const TrainingData& data;
    const Kernels& kernels;
    Pool& pool;
    std::vector<FloatArray> grads;  // each thread's
    std::vector<FloatArray> scratch;
    std::vector<double> lossSums;
};
