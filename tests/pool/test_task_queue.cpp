// The pool's queue: tasks keep their captures inline in a ring of slots; a burst beyond the
// ring grows it without losing the order. (That queuing allocates nothing is tested in
// tests/alloc_free, which counts allocations.)
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "pool/task_ring.h"

namespace {

using zelto::PoolTask;
using zelto::TaskRing;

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

}  // namespace
