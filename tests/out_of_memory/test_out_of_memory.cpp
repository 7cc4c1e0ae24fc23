// Init and the first frame run out of memory at each of their allocations in turn, once and
// from then on (the allocations of the calling thread; the worker's go through). Neither may
// crash or hang. A failed Init leaves a handle that the next Init makes whole, having released
// what the failed one made (LeakSanitizer checks that in the asan build); a failed first frame
// is followed by frames that are retouched as usual.
#include <gtest/gtest.h>

#include <random>

#include "host_frames.h"
#include "support/alloc_fault.h"
#include "support/api_fixture.h"
#include "support/guarded_buffer.h"
#include "support/identity_hnx.h"

using namespace zelto::test;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// More allocations than Init or a first frame makes; reaching it means the loop never ends.
constexpr uint32_t kMostAllocations = 20000;

// A frame with one face, retouched with the soften on.
class OneFaceFrame {
public:
    OneFaceFrame() : src_(kWidth, kHeight, kWidth, kZEImageFormat_NV21), faces_(kWidth, kHeight, 1)
    {
        std::mt19937 rng(5);
        src_.plane0.fillRandom(rng);
        src_.plane1.fillRandom(rng);
        faces_.fill(param_);
        param_.srcImage = param_.dstImage = &src_.image;
    }

    // Processes the frame; the number of faces that went through the network.
    long retouch(BeautyHandle *handle)
    {
        const long runs = identity::runCount();
        zeltoGlimraProcess(handle, &param_);
        return identity::runCount() - runs;
    }

private:
    GuardedImage src_;
    HostFaces faces_;
    ProcParam param_{};
};

InitParam initParam() { return makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21, defaultModelDir()); }

class OutOfMemory : public ::testing::TestWithParam<bool> {};

TEST_P(OutOfMemory, AFailedInitLeavesAHandleThatTheNextInitMakesWhole)
{
    const InitParam init = initParam();
    OneFaceFrame frame;
    for (uint32_t nth = 1;; ++nth) {
        ASSERT_LT(nth, kMostAllocations);
        BeautyHandle *handle = zeltoGlimraCreate();
        ASSERT_NE(handle, nullptr);
        armAllocationFailure(nth, GetParam());
        zeltoGlimraInit(handle, &init);
        const bool failed = disarmAllocationFailure();
        ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
        setValue(handle, 0x101, 1);
        setValue(handle, 0x102, 80);
        EXPECT_EQ(frame.retouch(handle), 1) << "Init out of memory at allocation " << nth;
        zeltoGlimraUninit(handle);
        zeltoGlimraDestroy(handle);
        if (!failed) break;  // Init made fewer allocations: every one of them has failed once
    }
}

TEST_P(OutOfMemory, AFailedFirstFrameIsFollowedByRetouchedFrames)
{
    const InitParam init = initParam();
    OneFaceFrame frame;
    for (uint32_t nth = 1;; ++nth) {
        ASSERT_LT(nth, kMostAllocations);
        BeautyHandle *handle = zeltoGlimraCreate();
        ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
        setValue(handle, 0x101, 1);
        setValue(handle, 0x102, 80);
        armAllocationFailure(nth, GetParam());
        frame.retouch(handle);
        const bool failed = disarmAllocationFailure();
        EXPECT_EQ(frame.retouch(handle), 1) << "first frame out of memory at allocation " << nth;
        EXPECT_EQ(frame.retouch(handle), 1) << "first frame out of memory at allocation " << nth;
        zeltoGlimraUninit(handle);
        zeltoGlimraDestroy(handle);
        if (!failed) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Api, OutOfMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "FromThenOn" : "Once"; });

}  // namespace
