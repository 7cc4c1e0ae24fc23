// Queuing tasks on the worker pool allocates nothing while the ring of slots has room, even
// for tasks whose captures are larger than std::function keeps inline.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <future>

#include "pool/worker_pool.h"
#include "support/alloc_count.h"

namespace {

using zelto::WorkerPool;

TEST(WorkerPool, QueuingWithinTheRingAllocatesNothing)
{
    WorkerPool pool("alloc");
    pool.start();
    ASSERT_TRUE(pool.submitAndWait([] {}, 0));  // the worker is up and the first barrier ran
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    pool.submit([gate] { gate.wait(); });
    std::atomic<int> ran{0};
    zelto::test::startAllocationCount();
    for (int task = 0; task < 20; ++task) {
        // More state than std::function keeps inline: the captures of the retouch tasks are like this.
        pool.submit([&ran, pad = std::array<long, 6>{}] { ran += 1 + static_cast<int>(pad[0]); });
    }
    const int64_t during = zelto::test::stopAllocationCount();
    release.set_value();
    ASSERT_TRUE(pool.submitAndWait([] {}, 0));
    EXPECT_EQ(during, 0);
    EXPECT_EQ(ran.load(), 20);
}

}  // namespace
