#include "python/worker_pool.h"

#include <sched.h>

#include <chrono>

namespace glimmo::python {
namespace {

// How long a thread that waits spins before it sleeps: the steps of a loop
// come a few microseconds apart, and waking a sleeping thread takes tens.
constexpr auto kSpin = std::chrono::microseconds(200);

// Spins until done() or for kSpin; tells whether done() came. Each turn yields
// the processor to any other thread that is ready to run on it (more threads
// than processors, or other programs).
template <typename Done>
bool spinUntil(const Done& done) {
    const auto deadline = std::chrono::steady_clock::now() + kSpin;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

WorkerPool::WorkerPool(unsigned size) : size_(size < 1 ? 1 : size) {
    for (unsigned worker = 1; worker < size_; ++worker)
        threads_.emplace_back([this, worker] { serve(worker); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkerPool::run(const std::function<void(unsigned)>& job) {
    if (size_ == 1) {
        job(0);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        running_.store(size_ - 1, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    job(0);
    const auto finished = [this] { return running_.load(std::memory_order_acquire) == 0; };
    if (!spinUntil(finished)) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, finished);
    }
    job_ = nullptr;
}

void WorkerPool::serve(unsigned worker) {
    std::uint64_t seen = 0;
    for (;;) {
        const auto handedOut = [&] {
            return generation_.load(std::memory_order_acquire) != seen ||
                   stopping_.load(std::memory_order_acquire);
        };
        if (!spinUntil(handedOut)) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, handedOut);
        }
        if (stopping_.load(std::memory_order_acquire))
            return;
        seen = generation_.load(std::memory_order_acquire);
        (*job_)(worker);
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The lock orders this against a caller about to sleep on done_.
            const std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
    }
}

unsigned availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1 : static_cast<unsigned>(count);
}

}  // namespace glimmo::python
