// The per-frame call of the dumper allocates nothing after the first frame, whatever the
// clock says: the time text changes length from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "core/log.h"
#include "dump/frame_dumper.h"
#include "support/alloc_count.h"

using namespace zelto;
using namespace zelto::test;

namespace {

TEST(DumpAllocation, LaterFramesAllocateNothingWhateverTheTimeText)
{
    // First frame at a one-digit millisecond in 2026 (the shortest text, 15 characters), then
    // ever longer texts: three-digit milliseconds and a five-digit year.
    struct Tick {
        std::time_t seconds;
        int ms;
    };
    const std::vector<Tick> ticks = {
        {1773043626, 7}, {1773043626, 45}, {1773043627, 999}, {253402300799, 999}, {2000000000000, 999},
    };
    size_t next = 0;
    FrameDumper dumper;
    dumper.setClock([&] { return FrameDumper::WallTime{ticks[next].seconds, ticks[next].ms}; });
    dumper.init("/nonexistent-dump-dir");
    setLogLevel(1);
    dumper.onFrame(1);
    EXPECT_EQ(dumper.timeStamp(), "202603090807067");
    size_t longest = 0;
    for (next = 1; next < ticks.size(); ++next) {
        startAllocationCount();
        dumper.onFrame(static_cast<int32_t>(next + 1));
        EXPECT_EQ(stopAllocationCount(), 0) << "frame " << next + 1;
        longest = std::max(longest, dumper.timeStamp().size());
    }
    EXPECT_EQ(longest, 18u);  // year 65347: 5 + 10 + 3 digits, longer than a short string holds
    setLogLevel(0);
}

TEST(DumpAllocation, CounterSeesAStringThatOutgrowsItsInlineBuffer)
{
    // The oracle of the test above: the counter does see the allocation that a growing
    // std::string makes.
    std::string text = "202603090807067";
    startAllocationCount();
    text = "20260309080706999";
    EXPECT_EQ(stopAllocationCount(), 1);
}

}  // namespace
