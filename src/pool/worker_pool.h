// One worker thread running tasks from a first-in-first-out queue, with a barrier.
//
// A frame hands work to the worker and waits for it several times within a millisecond or
// two; waking a sleeping thread costs tens of microseconds each time. So the worker, when the
// queue runs empty, and a waiter, before it sleeps, may first watch without the lock, for as
// long as the same hand-off did last time (WaitPlan), and then sleep on the
// condition variables.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "pool/task_ring.h"
#include "pool/wait_plan.h"

namespace zelto {

class WorkerPool {
public:
    // Tasks keep their captures inline (at most PoolTask::kCapacity bytes): queuing allocates nothing.
    using Task = PoolTask;

    explicit WorkerPool(std::string name);
    ~WorkerPool();  // stops the worker; queued tasks are dropped without running
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Starts the worker unless it runs already; it first runs what an earlier stop left queued.
    void start();
    // Queues a task and returns at once.
    void submit(Task task);
    // Queues the task and a completion marker, and returns once the marker has run: a barrier
    // for everything queued before it. A timeout of 0 waits without limit; a positive timeout
    // waits at most that many milliseconds and returns whether the marker ran.
    bool submitAndWait(Task task, int timeoutMs);
    // Ends the worker after the task it is running and joins it; queued tasks stay queued.
    void stop();
    // No work is coming soon (the frame's tasks are done): once the queue is empty the worker
    // sleeps at once instead of watching, until the next task is queued.
    void rest();

    // The worker's native handle, for its scheduling; only valid while it runs.
    std::thread::native_handle_type nativeHandle() { return worker_.native_handle(); }
    bool isRunning() const;
    const std::string &name() const { return name_; }
#ifdef ZELTO_STAGE_TIMES
    // Running total of the time the worker has spent in tasks, for the frame's stage times.
    const std::atomic<int64_t> &taskTime() const { return taskNs_; }
#endif

private:
    // More tasks than the library ever queues within one frame.
    static constexpr std::size_t kInitialSlots = 32;

    void workerLoop();

    std::string name_;
    mutable std::mutex queueLock_;
    std::condition_variable taskAvailable_;
    std::condition_variable taskDone_;
    TaskRing queue_{kInitialSlots};
    bool running_ = false;
    // Number of completion markers that have run; a waiter waits for the one it queued.
    // Written under the lock, read without it while watching.
    std::atomic<unsigned long long> markersDone_{0};
    unsigned long long markersQueued_ = 0;
    // Tasks queued and not yet taken, and whether the worker is to run: mirrors of the
    // queue's state for the worker's watch.
    std::atomic<std::size_t> queued_{0};
    std::atomic<bool> runningFlag_{false};
    std::atomic<bool> resting_{false};
    WaitPlan waits_;  // the waits for markers, by the task queued before each; under the lock
    std::thread worker_;
#ifdef ZELTO_STAGE_TIMES
    std::atomic<int64_t> taskNs_{0};
#endif
};

}  // namespace zelto
