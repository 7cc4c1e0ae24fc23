// 1,000 Init/Uninit cycles: no thread is left behind and, under LeakSanitizer (asan build),
// nothing is leaked; the real-time scheduling of Init is stubbed out in this program.
#include <gtest/gtest.h>

#include "api/beauty_handle.h"
#include "host_frames.h"
#include "support/api_fixture.h"
#include "support/guarded_buffer.h"
#include "support/sched_stub.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZELTO_STRESS_LSAN 1
#endif

using namespace zelto::test;

namespace {

TEST(Cycles, ThousandInitUninitCyclesLeaveNoThreadAndNoLeak)
{
    constexpr int32_t kWidth = 96;
    constexpr int32_t kHeight = 64;
    const int before = baselineThreadCount();
    const int schedulingBefore = schedulingCalls();
    GuardedImage frame(kWidth, kHeight, kWidth, kZEImageFormat_NV12);
    std::mt19937 rng(3);
    frame.plane0.fillRandom(rng);
    frame.plane1.fillRandom(rng);
    HostFaces faces(kWidth, kHeight, 2);
    BeautyHandle *handle = zeltoGlimraCreate();
    setValue(handle, 0x102, 90);
    setValue(handle, 0x201, 1);
    setValue(handle, 0x202, 40);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const InitParam init = makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV12, defaultModelDir());
        ASSERT_EQ(zeltoGlimraInit(handle, &init), 0) << "cycle " << cycle;
        ProcParam param{};
        faces.fill(param);
        param.srcImage = param.dstImage = &frame.image;
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0) << "cycle " << cycle;
        ASSERT_EQ(zeltoGlimraUninit(handle), 0) << "cycle " << cycle;
        if (cycle % 100 == 99) {  // a new handle now and then
            ASSERT_EQ(zeltoGlimraDestroy(handle), 0);
            handle = zeltoGlimraCreate();
        }
    }
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
    EXPECT_EQ(threadCountSettledAt(before), before);
    EXPECT_TRUE(frame.guardsIntact());
    // Init asked for the real-time policy every cycle, and the stub took the call.
    EXPECT_GE(schedulingCalls() - schedulingBefore, 2000);
#ifdef ZELTO_STRESS_LSAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
