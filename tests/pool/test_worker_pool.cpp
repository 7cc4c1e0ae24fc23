// The worker pool: order, the barrier, stop and restart. Every wait here blocks on a
// condition; nothing spins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pool/worker_pool.h"
#include "support/alloc_fault.h"
#include "support/api_fixture.h"

using zelto::WorkerPool;

namespace {

// A task that blocks until the test opens the gate, and tells when it has started.
class Gate {
public:
    WorkerPool::Task blockingTask()
    {
        return [this] {
            started_.set_value();
            std::unique_lock<std::mutex> lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        };
    }
    void waitStarted() { startedFuture_.wait(); }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::promise<void> started_;
    std::future<void> startedFuture_ = started_.get_future();
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Records the order in which tasks ran; the pool's barrier makes the reads safe.
struct Journal {
    std::mutex mutex;
    std::vector<int> order;
    WorkerPool::Task record(int id)
    {
        return [this, id] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(id);
        };
    }
    std::vector<int> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
};

// Sleeps in short steps until stop has cleared the running flag (stop then joins).
void waitUntilStopRequested(WorkerPool &pool)
{
    for (int i = 0; i < 10000 && pool.isRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(WorkerPool, SubmitAndWaitOnAnEmptyQueueRunsTheTask)
{
    WorkerPool pool("test");
    pool.start();
    Journal journal;
    EXPECT_TRUE(pool.submitAndWait(journal.record(1), 0));
    EXPECT_EQ(journal.snapshot(), std::vector<int>({1}));
}

// A worker told to rest sleeps instead of watching, and the next task still wakes it: at once
// after the rest, and after it has had time to fall asleep.
TEST(WorkerPool, TasksQueuedAfterARestRun)
{
    WorkerPool pool("test");
    pool.start();
    Journal journal;
    for (int round = 0; round < 20; ++round) {
        pool.rest();
        if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pool.submit(journal.record(2 * round));
        ASSERT_TRUE(pool.submitAndWait(journal.record(2 * round + 1), 2000)) << "round " << round;
    }
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) expected[i] = i;
    EXPECT_EQ(journal.snapshot(), expected);
}

TEST(WorkerPool, SubmitAndWaitIsABarrierForEarlierTasks)
{
    WorkerPool pool("test");
    pool.start();
    Journal journal;
    for (int round = 0; round < 50; ++round) {
        pool.submit(journal.record(3 * round));
        pool.submit(journal.record(3 * round + 1));
        ASSERT_TRUE(pool.submitAndWait(journal.record(3 * round + 2), 0));
        ASSERT_EQ(journal.snapshot().size(), static_cast<size_t>(3 * round + 3));
    }
    std::vector<int> expected(150);
    for (int i = 0; i < 150; ++i) expected[i] = i;
    EXPECT_EQ(journal.snapshot(), expected);
}

TEST(WorkerPool, TasksQueuedBeforeStartRunInOrderOnceStarted)
{
    WorkerPool pool("test");
    Journal journal;
    pool.submit(journal.record(1));
    pool.submit(journal.record(2));
    pool.start();
    EXPECT_TRUE(pool.submitAndWait(journal.record(3), 0));
    EXPECT_EQ(journal.snapshot(), std::vector<int>({1, 2, 3}));
}

TEST(WorkerPool, StopFinishesTheRunningTaskAndKeepsTheQueue)
{
    WorkerPool pool("test");
    pool.start();
    Gate gate;
    Journal journal;
    pool.submit(gate.blockingTask());
    pool.submit(journal.record(1));
    pool.submit(journal.record(2));
    gate.waitStarted();
    auto stopped = std::async(std::launch::async, [&pool] { pool.stop(); });
    waitUntilStopRequested(pool);
    // stop waits for the running task.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    gate.open();
    stopped.wait();
    EXPECT_TRUE(journal.snapshot().empty()) << "tasks behind the running one must not run";

    // A restart first runs what was left.
    pool.start();
    EXPECT_TRUE(pool.submitAndWait(journal.record(3), 0));
    EXPECT_EQ(journal.snapshot(), std::vector<int>({1, 2, 3}));
}

TEST(WorkerPool, StartTwiceStartsOneThread)
{
    const int before = zelto::test::baselineThreadCount();
    WorkerPool pool("test");
    pool.start();
    pool.start();
    EXPECT_EQ(zelto::test::threadCountSettledAt(before + 1), before + 1);
    pool.stop();
    EXPECT_EQ(zelto::test::threadCountSettledAt(before), before);
    pool.stop();  // stopping an idle pool is harmless
}

TEST(WorkerPool, DestructionJoinsTheWorkerAndDropsTheQueue)
{
    const int before = zelto::test::baselineThreadCount();
    auto ran = std::make_shared<std::vector<int>>();
    Gate gate;
    auto pool = std::make_unique<WorkerPool>("test");
    pool->start();
    pool->submit(gate.blockingTask());
    pool->submit([ran] { ran->push_back(1); });
    gate.waitStarted();
    WorkerPool *raw = pool.get();
    auto destroyed = std::async(std::launch::async, [&pool] { pool.reset(); });
    // The destructor is held in its join by the running task until the gate opens.
    waitUntilStopRequested(*raw);
    gate.open();
    destroyed.wait();
    EXPECT_EQ(zelto::test::threadCountSettledAt(before), before);
    EXPECT_TRUE(ran->empty()) << "a queued task ran after the pool was destroyed";
    EXPECT_EQ(ran.use_count(), 1) << "the dropped task was destroyed with the pool";
}

TEST(WorkerPool, TimedWaitReportsAMarkerThatHasNotRun)
{
    WorkerPool pool("test");
    pool.start();
    Gate gate;
    pool.submit(gate.blockingTask());
    gate.waitStarted();
    Journal journal;
    EXPECT_FALSE(pool.submitAndWait(journal.record(1), 20));
    gate.open();
    EXPECT_TRUE(pool.submitAndWait(journal.record(2), 0));
    EXPECT_EQ(journal.snapshot(), std::vector<int>({1, 2}));
}

TEST(WorkerPool, ATaskMaySubmitAnother)
{
    WorkerPool pool("test");
    pool.start();
    Journal journal;
    pool.submit([&] {
        journal.record(1)();
        pool.submit(journal.record(2));
    });
    ASSERT_TRUE(pool.submitAndWait(journal.record(3), 0));
    // Task 2 was queued while task 1 ran, so before or after task 3; the next barrier covers it.
    ASSERT_TRUE(pool.submitAndWait([] {}, 0));
    std::vector<int> order = journal.snapshot();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], 1);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, std::vector<int>({1, 2, 3}));
}

}  // namespace

// A start whose thread cannot be made throws and leaves the pool stopped (a pool that counted
// as running without a worker would let the next barrier wait forever); the next start makes
// the thread.
TEST(WorkerPool, AStartWithoutMemoryForTheThreadLeavesThePoolStopped)
{
    WorkerPool pool("test");
    zelto::test::armAllocationFailure(1, true);
    EXPECT_THROW(pool.start(), std::bad_alloc);
    zelto::test::disarmAllocationFailure();
    EXPECT_FALSE(pool.isRunning());

    pool.start();
    ASSERT_TRUE(pool.isRunning());
    bool ran = false;
    EXPECT_TRUE(pool.submitAndWait([&ran] { ran = true; }, 5000));
    EXPECT_TRUE(ran);
}
