#include "pool/worker_pool.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/stage_times.h"
#include "pool/spin_wait.h"
#include "pool/wait_plan.h"

namespace zelto {

namespace {

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Watches until done() or until the time is up; true when done() turned true. Between rounds
// of hints the watcher yields the processor: when the thread it waits for shares its core
// (a host that gives the library one core), that thread runs instead of waiting for the
// watch to end; with a core to itself the yield returns at once.
template <typename Done>
bool watch(Done done, int64_t until)
{
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) {
                return true;
            }
            relaxCore();
        }
        if (nowNs() >= until) {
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
    WaitPlan gaps;                   // the gaps after each kind of task
    const void *lastKind = nullptr;  // the task before the gap
    auto workOrEnd = [this] { return !running_ || !queue_.empty(); };
    for (;;) {
        Task task;
        // A gap in the frame's hand-offs: the queue is empty and more work is to come.
        const bool gap = !resting_.load(std::memory_order_relaxed) && queued_.load(std::memory_order_acquire) == 0;
        const int64_t idleSince = gap ? nowNs() : 0;
        const WaitPlan::Wait plan = gap ? gaps.planFor(lastKind) : WaitPlan::Wait{0, 0};
        std::unique_lock<std::mutex> lock(queueLock_);
        if (plan.sleepNs > 0) {
            taskAvailable_.wait_for(lock, std::chrono::nanoseconds(plan.sleepNs), workOrEnd);
        }
        if (plan.watchNs > 0 && !workOrEnd()) {
            lock.unlock();
            watch([this] { return queued_.load(std::memory_order_acquire) != 0 || !runningFlag_.load() ||
                                  resting_.load(std::memory_order_relaxed); },
                  nowNs() + plan.watchNs);
            lock.lock();
        }
        taskAvailable_.wait(lock, workOrEnd);
        if (!running_) {
            return;  // what is still queued waits for the next start
        }
        task = queue_.pop();
        queued_.store(queue_.size(), std::memory_order_relaxed);
        lock.unlock();
        if (gap) {
            gaps.record(lastKind, nowNs() - idleSince);
        }
        lastKind = task.kind();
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
    const void *kind = task.kind();
    WaitPlan::Wait plan{0, 0};
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        plan = waits_.planFor(kind);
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
    const int64_t since = nowNs();
    std::unique_lock<std::mutex> lock(queueLock_);
    if (plan.sleepNs > 0) {
        taskDone_.wait_for(lock, std::chrono::nanoseconds(plan.sleepNs), markerRan);
    }
    if (plan.watchNs > 0 && !markerRan()) {
        lock.unlock();
        watch(markerRan, nowNs() + plan.watchNs);
        lock.lock();
    }
    bool ran = true;
    if (timeoutMs <= 0) {
        taskDone_.wait(lock, markerRan);
    } else {
        const std::chrono::steady_clock::time_point start{std::chrono::nanoseconds(since)};
        ran = taskDone_.wait_until(lock, start + std::chrono::milliseconds(timeoutMs), markerRan);
    }
    waits_.record(kind, nowNs() - since);
    return ran;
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
