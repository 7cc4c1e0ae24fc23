// Init's scheduling of its threads: by default the real-time policy and the pinning to
// processors 4 to 7 for the worker and the calling thread; none of either when the host says
// so with "zelto.glimra.keep.scheduling", set in the process or through the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host_frames.h"
#include "support/api_fixture.h"
#include "support/sched_stub.h"
#include "zeltoprop.h"

using namespace zelto::test;

namespace {

struct SchedulingCase {
    const char *setInProcess;  // value given to __system_property_set, or null for none
    const char *environment;   // ZELTO_GLIMRA_KEEP_SCHEDULING, or null for unset
    bool realtime;             // Init asks for the real-time policy and the pinning
};

void PrintTo(const SchedulingCase &c, std::ostream *os)
{
    *os << "set " << (c.setInProcess ? c.setInProcess : "(none)") << ", environment "
        << (c.environment ? c.environment : "(unset)");
}

class Scheduling : public ::testing::TestWithParam<SchedulingCase> {
protected:
    void TearDown() override
    {
        unsetenv("ZELTO_GLIMRA_KEEP_SCHEDULING");
        // "" forgets what the process set.
        __system_property_set("zelto.glimra.keep.scheduling", "");
    }
};

TEST_P(Scheduling, InitSchedulesItsThreadsUnlessTheHostKeepsItsOwn)
{
    const SchedulingCase c = GetParam();
    if (c.setInProcess != nullptr) {
        ASSERT_EQ(__system_property_set("zelto.glimra.keep.scheduling", c.setInProcess), 0);
    }
    if (c.environment != nullptr) setenv("ZELTO_GLIMRA_KEEP_SCHEDULING", c.environment, 1);
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = makeInitParam(0, 96, 64, 96, kZEImageFormat_NV12, defaultModelDir());
    const int scheduling = schedulingCalls(), affinity = affinityCalls();
    ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
    // Two threads each: the worker and the one calling Init.
    EXPECT_EQ(schedulingCalls() - scheduling, c.realtime ? 2 : 0);
    EXPECT_EQ(affinityCalls() - affinity, c.realtime ? 2 : 0);
    EXPECT_EQ(zeltoGlimraUninit(handle), 0);
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(Switch, Scheduling,
                         ::testing::Values(SchedulingCase{nullptr, nullptr, true},   // phone default
                                           SchedulingCase{"1", nullptr, false},     // host says no
                                           SchedulingCase{"0", nullptr, true},
                                           SchedulingCase{nullptr, "1", false},
                                           SchedulingCase{nullptr, "true", true},  // not an integer above 0
                                           SchedulingCase{"0", "1", true},         // the process's own wins
                                           SchedulingCase{"1", "0", false}));

}  // namespace
