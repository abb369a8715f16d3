#pragma once

// A team of threads that run one job at a time together: the calling thread and
// size() - 1 threads of the pool's own, each given its number 0 to size() - 1.
// The pool's threads sleep between jobs.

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
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    std::uint64_t generation_ = 0;  // counts the jobs handed out
    unsigned running_ = 0;          // pool threads still in the current job
    bool stopping_ = false;
};

// The number of processors this process may run on (its affinity mask), at least 1.
unsigned availableProcessors();

}  // namespace glimmo::python
