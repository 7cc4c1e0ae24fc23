// Process allocates nothing on the heap after the first frame: at soften 60 and 95, colour
// on, with one and with three faces, with and without the make-up. Operator new and the C
// allocator calls of the library's objects are counted on every thread, the worker's included.
// The network is the identity runtime of this program, which allocates nothing in a run.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "host_frames.h"
#include "support/alloc_count.h"
#include "support/api_fixture.h"
#include "support/identity_hnx.h"
#include "support/guarded_buffer.h"

using namespace zelto::test;

namespace {

struct Case {
    int32_t softenLevel;
    int faces;
    bool inPlace;
    bool makeUp = false;  // lips, blush and teeth at 100
};

std::string nameOf(const Case &c)
{
    return "soften" + std::to_string(c.softenLevel) + "_faces" + std::to_string(c.faces) +
           (c.inPlace ? "_inPlace" : "_separate") + (c.makeUp ? "_makeUp" : "");
}

void PrintTo(const Case &c, std::ostream *out) { *out << nameOf(c); }

std::string caseName(const ::testing::TestParamInfo<Case> &info) { return nameOf(info.param); }

class AllocationFree : public ::testing::TestWithParam<Case> {};

TEST_P(AllocationFree, ProcessAfterTheFirstFrameAllocatesNothing)
{
    constexpr int32_t kWidth = 320;
    constexpr int32_t kHeight = 240;
    const Case &c = GetParam();
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21, defaultModelDir());
    ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
    setValue(handle, 0x101, 1);
    setValue(handle, 0x102, c.softenLevel);
    setValue(handle, 0x201, 1);
    setValue(handle, 0x202, 60);
    setValue(handle, 0x203, 40);
    if (c.makeUp) {
        for (int32_t key : {kZEzglm_lip_level, kZEzglm_blush_level, kZEzglm_teethWhite_level}) {
            setValue(handle, key, 100);
        }
    }
    GuardedImage src(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    GuardedImage dst(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    std::mt19937 rng(11);
    HostFaces faces(kWidth, kHeight, c.faces);
    ProcParam param{};
    faces.fill(param);
    param.srcImage = &src.image;
    param.dstImage = c.inPlace ? &src.image : &dst.image;
    for (int frame = 0; frame < 6; ++frame) {
        src.plane0.fillRandom(rng);
        src.plane1.fillRandom(rng);
        if (frame > 0) startAllocationCount();
        const long runs = zelto::test::identity::runCount();
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
        if (frame > 0) {
            EXPECT_EQ(stopAllocationCount(), 0) << "frame " << frame;
        }
        // Every face went through the network: the count is of a frame that did the whole job.
        EXPECT_EQ(zelto::test::identity::runCount() - runs, c.faces) << "frame " << frame;
    }
    EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

INSTANTIATE_TEST_SUITE_P(Stress, AllocationFree,
                         ::testing::Values(Case{60, 1, false}, Case{60, 3, true}, Case{95, 1, true},
                                           Case{95, 3, false}, Case{60, 1, true, true}, Case{95, 3, false, true}),
                         caseName);

TEST(AllocationCounter, SeesTheAllocationsOfTheLibrarysObjects)
{
    // The oracle of the test above: an allocation in the library's own code is counted.
    startAllocationCount();
    BeautyHandle *handle = zeltoGlimraCreate();
    const int64_t count = stopAllocationCount();
    zeltoGlimraDestroy(handle);
    EXPECT_GT(count, 0);
}

}  // namespace
