#include "pool/worker_pool.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/stage_times.h"
#include "pool/spin_wait.h"

namespace zelto {

namespace {

// Watches until done() or until the time is up; true when done() turned true. Between rounds
// of hints the watcher yields the processor: when the thread it waits for shares its core
// (a host that gives the library one core), that thread runs instead of waiting for the
// watch to end; with a core to itself the yield returns at once.
template <typename Done>
bool watch(Done done, int microseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) {
                return true;
            }
            relaxCore();
        }
        if (std::chrono::steady_clock::now() >= until) {
            return done();
        }
        std::this_thread::yield();
    }
}

}  // namespace

WorkerPool::WorkerPool(std::string name) : name_(std::move(name)) {}

WorkerPool::~WorkerPool()
{
    stop();
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.clear();
}

void WorkerPool::start()
{
    std::lock_guard<std::mutex> lock(queueLock_);
    if (running_) {
        return;
    }
    running_ = true;
    runningFlag_.store(true);
    try {
        worker_ = std::thread(&WorkerPool::workerLoop, this);
    } catch (...) {
        // No thread (out of memory or of threads): the pool stays stopped, so that nobody
        // waits for a worker that does not exist and the next start tries again.
        running_ = false;
        runningFlag_.store(false);
        throw;
    }
}

bool WorkerPool::isRunning() const
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return running_;
}

void WorkerPool::workerLoop()
{
    for (;;) {
        Task task;
        if (!resting_.load(std::memory_order_relaxed)) {
            watch([this] { return queued_.load(std::memory_order_acquire) != 0 || !runningFlag_.load() ||
                                  resting_.load(std::memory_order_relaxed); },
                  kSpinMicroseconds);
        }
        {
            std::unique_lock<std::mutex> lock(queueLock_);
            taskAvailable_.wait(lock, [this] { return !running_ || !queue_.empty(); });
            if (!running_) {
                return;  // what is still queued waits for the next start
            }
            task = queue_.pop();
            queued_.store(queue_.size(), std::memory_order_relaxed);
        }
#ifdef ZELTO_STAGE_TIMES
        const int64_t started = monotonicNs();
        task();
        taskNs_.fetch_add(monotonicNs() - started, std::memory_order_relaxed);
#else
        task();
#endif
    }
}

void WorkerPool::submit(Task task)
{
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.push(std::move(task));
        queued_.store(queue_.size(), std::memory_order_release);
        resting_.store(false, std::memory_order_relaxed);
    }
    taskAvailable_.notify_all();
}

bool WorkerPool::submitAndWait(Task task, int timeoutMs)
{
    unsigned long long marker = 0;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        marker = ++markersQueued_;
        queue_.push(std::move(task));
        queue_.push([this, marker] {
            {
                std::lock_guard<std::mutex> markerLock(queueLock_);
                if (markersDone_.load(std::memory_order_relaxed) < marker) {
                    markersDone_.store(marker, std::memory_order_release);
                }
            }
            taskDone_.notify_all();
        });
        queued_.store(queue_.size(), std::memory_order_release);
        resting_.store(false, std::memory_order_relaxed);
    }
    taskAvailable_.notify_all();

    auto markerRan = [this, marker] { return markersDone_.load(std::memory_order_acquire) >= marker; };
    if (watch(markerRan, kSpinMicroseconds)) {
        return true;
    }
    std::unique_lock<std::mutex> lock(queueLock_);
    if (timeoutMs <= 0) {
        taskDone_.wait(lock, markerRan);
        return true;
    }
    return taskDone_.wait_for(lock, std::chrono::milliseconds(timeoutMs), markerRan);
}

void WorkerPool::rest() { resting_.store(true, std::memory_order_relaxed); }

void WorkerPool::stop()
{
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        running_ = false;
        runningFlag_.store(false);
    }
    taskAvailable_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

}  // namespace zelto
