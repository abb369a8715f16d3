#pragma once

// A team of threads that run one job at a time together: the calling thread and
// size() - 1 threads of the pool's own, each given its number 0 to size() - 1.
// Between jobs the pool's threads spin a little (a loop of steps hands out the
// next job soon), then sleep.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace glimmo::python {

class WorkerPool {
public:
    explicit WorkerPool(unsigned size);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned size() const { return size_; }

    // Runs job(w) for every w from 0 to size() - 1, w = 0 on the calling thread,
    // and returns once all have returned. The job must not throw.
    void run(const std::function<void(unsigned)>& job);

private:
    void serve(unsigned worker);

    unsigned size_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;  // taken to hand out a job, to stop, and to sleep or wake
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    std::atomic<std::uint64_t> generation_{0};  // counts the jobs handed out
    std::atomic<unsigned> running_{0};          // pool threads still in the current job
    std::atomic<bool> stopping_{false};
};

// The number of processors this process may run on (its affinity mask), at least 1.
unsigned availableProcessors();

}  // namespace glimmo::python
