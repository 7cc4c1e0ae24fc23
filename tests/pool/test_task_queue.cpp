// The pool's queue: tasks keep their captures inline and the ring of slots is reused, so
// queuing allocates nothing; a burst beyond the ring grows it without losing the order.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "pool/task_ring.h"
#include "pool/worker_pool.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Counts every allocation of the program; the tests read the difference over a window.
void *operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

using zelto::PoolTask;
using zelto::TaskRing;
using zelto::WorkerPool;

TEST(TaskRing, KeepsFirstInFirstOutAcrossWrapAndGrowth)
{
    TaskRing ring(4);
    std::vector<int> ran;
    int next = 0;
    auto pushSome = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ring.push([&ran, id = next++] { ran.push_back(id); });
        }
    };
    pushSome(3);
    ring.pop()();
    ring.pop()();
    pushSome(7);  // wraps past the end of the four slots, then grows twice
    while (!ring.empty()) {
        ring.pop()();
    }
    std::vector<int> expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
}

TEST(PoolTask, MovesItsStateAndDestroysItOnce)
{
    auto state = std::make_shared<int>(7);
    int seen = 0;
    {
        PoolTask a([state, &seen] { seen = *state; });
        EXPECT_EQ(state.use_count(), 2);
        PoolTask b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(state.use_count(), 2);
        b();
        EXPECT_EQ(seen, 7);
        a = std::move(b);
        EXPECT_TRUE(a);
    }
    EXPECT_EQ(state.use_count(), 1);
}

TEST(WorkerPool, QueuingWithinTheRingAllocatesNothing)
{
    WorkerPool pool("alloc");
    pool.start();
    ASSERT_TRUE(pool.submitAndWait([] {}, 0));  // the worker is up and the first barrier ran
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    pool.submit([gate] { gate.wait(); });
    std::atomic<int> ran{0};
    const long before = gAllocations.load();
    for (int task = 0; task < 20; ++task) {
        // More state than std::function keeps inline: the captures of the retouch tasks are like this.
        pool.submit([&ran, pad = std::array<long, 6>{}] { ran += 1 + static_cast<int>(pad[0]); });
    }
    const long during = gAllocations.load() - before;
    release.set_value();
    ASSERT_TRUE(pool.submitAndWait([] {}, 0));
    EXPECT_EQ(during, 0);
    EXPECT_EQ(ran.load(), 20);
}

}  // namespace
