// The wait plan: what the last wait of a kind of hand-off makes of the next one.
#include <gtest/gtest.h>

#include "pool/wait_plan.h"

namespace {

using zelto::WaitPlan;

constexpr int64_t kUs = 1000;

struct PlanCase {
    int64_t lastNs;  // the wait recorded for the kind
    int64_t sleepNs, watchNs;
};

TEST(WaitPlan, TheLastWaitOfAKindPlansTheNext)
{
    const PlanCase cases[] = {
        {0, 0, 10 * kUs},                        // ended at once: a short watch
        {30 * kUs, 0, 55 * kUs},                 // half as long again and a little more
        {100 * kUs, 0, 160 * kUs},               // the longest wait still watched
        {101 * kUs, 76 * kUs, 50 * kUs},         // longer: sleep to the margin, then watch
        {120 * kUs, 95 * kUs, 50 * kUs},
        {2000 * kUs, 1975 * kUs, 50 * kUs},
        {20'000 * kUs, 19'975 * kUs, 50 * kUs},
        {20'001 * kUs, 0, 0},                    // beyond a frame's hand-offs: sleep until woken
    };
    int kinds[8];
    for (int i = 0; i < 8; ++i) {
        const PlanCase &c = cases[i];
        WaitPlan plan;
        const void *kind = &kinds[i];
        plan.record(kind, c.lastNs);
        const WaitPlan::Wait wait = plan.planFor(kind);
        EXPECT_EQ(wait.sleepNs, c.sleepNs) << c.lastNs;
        EXPECT_EQ(wait.watchNs, c.watchNs) << c.lastNs;
    }
}

// A kind not seen yet is watched briefly; each kind keeps its own wait; every kProbeUses-th
// wait of a kind that is slept through is watched briefly again.
TEST(WaitPlan, UnknownKindsAndProbesWatchBriefly)
{
    WaitPlan plan;
    int first = 0, second = 0;
    EXPECT_EQ(plan.planFor(&first).watchNs, WaitPlan::kFirstWatchNs);
    EXPECT_EQ(plan.planFor(&first).sleepNs, 0);
    plan.record(&first, 5 * kUs);
    plan.record(&second, 5000 * kUs);
    int probes = 0;
    for (unsigned use = 1; use <= 2 * WaitPlan::kProbeUses; ++use) {
        EXPECT_EQ(plan.planFor(&first).watchNs, use % WaitPlan::kProbeUses == 0 ? WaitPlan::kFirstWatchNs : 17500);
        const WaitPlan::Wait wait = plan.planFor(&second);
        if (wait.sleepNs == 0) {
            EXPECT_EQ(wait.watchNs, WaitPlan::kFirstWatchNs);
            ++probes;
        } else {
            EXPECT_EQ(wait.sleepNs, 5000 * kUs - WaitPlan::kMarginNs);
        }
    }
    EXPECT_EQ(probes, 2);
}

}  // namespace
