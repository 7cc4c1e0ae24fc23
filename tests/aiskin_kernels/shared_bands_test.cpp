// Bands shared by two threads: every band of a piece of work is taken exactly once, whoever
// takes it, and a claim with the ticket of earlier work takes nothing of later work.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "aiskin/shared_bands.h"

namespace zelto {
namespace {

TEST(SharedBands, TwoThreadsTakeEveryBandOnce)
{
    SharedBands bands;
    for (int count : {1, 2, 7, 500}) {
        std::vector<std::atomic<int>> taken(count);
        const uint32_t ticket = bands.begin(count);
        auto take = [&] {
            for (int32_t b = bands.claim(ticket); b >= 0; b = bands.claim(ticket)) {
                taken[b].fetch_add(1);
                bands.finished();
            }
        };
        std::thread other(take);
        take();
        bands.waitAll();
        for (int b = 0; b < count; ++b) EXPECT_EQ(taken[b].load(), 1) << "band " << b << " of " << count;
        other.join();
    }
}

TEST(SharedBands, AnEarlierTicketTakesNothing)
{
    SharedBands bands;
    const uint32_t first = bands.begin(3);
    EXPECT_EQ(bands.claim(first), 0);
    bands.finished();
    EXPECT_EQ(bands.nextTicket(), first + 1);
    const uint32_t second = bands.begin(3);
    EXPECT_EQ(bands.claim(first), -1) << "the late claim of the first work";
    bands.waitBegun(second);  // returns at once: the work has begun
    for (int32_t expected : {0, 1, 2, -1}) EXPECT_EQ(bands.claim(second), expected);
}

}  // namespace
}  // namespace zelto
