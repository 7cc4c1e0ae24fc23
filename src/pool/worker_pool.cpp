#include "pool/worker_pool.h"

#include <chrono>
#include <utility>

#include "core/stage_times.h"

namespace zelto {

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
    worker_ = std::thread(&WorkerPool::workerLoop, this);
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
        {
            std::unique_lock<std::mutex> lock(queueLock_);
            taskAvailable_.wait(lock, [this] { return !running_ || !queue_.empty(); });
            if (!running_) {
                return;  // what is still queued waits for the next start
            }
            task = queue_.pop();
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
                if (markersDone_ < marker) {
                    markersDone_ = marker;
                }
            }
            taskDone_.notify_all();
        });
    }
    taskAvailable_.notify_all();

    std::unique_lock<std::mutex> lock(queueLock_);
    auto markerRan = [this, marker] { return markersDone_ >= marker; };
    if (timeoutMs <= 0) {
        taskDone_.wait(lock, markerRan);
        return true;
    }
    return taskDone_.wait_for(lock, std::chrono::milliseconds(timeoutMs), markerRan);
}

void WorkerPool::stop()
{
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        running_ = false;
    }
    taskAvailable_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

}  // namespace zelto
