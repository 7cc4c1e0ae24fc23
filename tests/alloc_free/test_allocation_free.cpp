// Process allocates nothing on the heap after the first frame: at soften 60 and 95, colour
// on, with one and with three faces, with and without the make-up, the face shape and the spot
// and under-eye corrections (their faces carry the mask template's landmarks, which the face
// modules act on). Operator new and the C allocator calls of the library's objects are counted
// on every thread, the worker's included.
// The network is the identity runtime of this program, which allocates nothing in a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "host_frames.h"
#include "mask/mask_data.h"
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
    bool shape = false;   // the four face shape controls at 100
    bool corrections = false;  // spot removal and under-eye lightening at 100
};

std::string nameOf(const Case &c)
{
    return "soften" + std::to_string(c.softenLevel) + "_faces" + std::to_string(c.faces) +
           (c.inPlace ? "_inPlace" : "_separate") + (c.makeUp ? "_makeUp" : "") + (c.shape ? "_shape" : "") +
           (c.corrections ? "_corrections" : "");
}

// The mask template's landmarks fitted to each face rectangle of param, in place of the
// outline points (the ellipse of HostFaces describes no face: the face modules refuse it).
std::vector<int32_t> templateOutlines(ProcParam &param)
{
    std::vector<int32_t> points;
    for (int32_t k = 0; k < param.faceInfo.faceNum; ++k) {
        const FaceRect &r = param.faceInfo.pFaceRects[k];
        for (const auto &landmark : zelto::kTemplateLandmarks) {
            points.push_back(r.left + landmark[0] * (r.right - r.left + 1) / zelto::kTemplateWidth);
            points.push_back(r.top + landmark[1] * (r.bottom - r.top + 1) / zelto::kTemplateHeight);
        }
    }
    return points;
}

// The keys of the face modules that the cases turn on at 100.
const std::vector<int32_t> kMakeUpKeys = {kZEzglm_lip_level, kZEzglm_blush_level, kZEzglm_teethWhite_level};
const std::vector<int32_t> kShapeKeys = {kZEzglm_faceSlim_level, kZEzglm_eyeEnlarge_level, kZEzglm_noseSlim_level,
                                         kZEzglm_chin_level};
const std::vector<int32_t> kCorrectionKeys = {kZEzglm_despot_level, kZEzglm_underEye_level};

void setKeys(BeautyHandle *handle, const std::vector<int32_t> &keys, int32_t value)
{
    for (int32_t key : keys) setValue(handle, key, value);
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
    if (c.makeUp) setKeys(handle, kMakeUpKeys, 100);
    if (c.shape) setKeys(handle, kShapeKeys, 100);
    if (c.corrections) setKeys(handle, kCorrectionKeys, 100);
    GuardedImage src(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    GuardedImage dst(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    std::mt19937 rng(11);
    HostFaces faces(kWidth, kHeight, c.faces);
    ProcParam param{};
    faces.fill(param);
    std::vector<int32_t> outlines = templateOutlines(param);
    param.faceOutline.ppOutlines = outlines.data();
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
                                           Case{95, 3, false}, Case{60, 1, true, true}, Case{95, 3, false, true},
                                           Case{60, 1, true, false, true}, Case{95, 3, false, true, true},
                                           Case{60, 3, true, true, true}, Case{60, 1, false, false, false, true},
                                           Case{95, 3, true, true, true, true}),
                         caseName);

// The oracle of the face module cases above: on these faces each module changes the output
// frame (the same source, at level 0 and at 100).

TEST(AllocationFreeFaces, EachFaceModuleChangesTheseFaces)
{
    constexpr int32_t kWidth = 320;
    constexpr int32_t kHeight = 240;
    const struct {
        const char *name;
        const std::vector<int32_t> &keys;
    } modules[] = {{"make-up", kMakeUpKeys}, {"face shape", kShapeKeys}, {"spots and under-eye", kCorrectionKeys}};
    for (const auto &module : modules) {
        BeautyHandle *handle = zeltoGlimraCreate();
        const InitParam init = makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21, defaultModelDir());
        ASSERT_EQ(zeltoGlimraInit(handle, &init), 0);
        setValue(handle, kZEzglm_skinSoften_switch, 1);  // the spot and under-eye corrections need it
        GuardedImage src(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
        GuardedImage dst(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
        std::mt19937 rng(5);
        src.plane0.fillRandom(rng);
        src.plane1.fillRandom(rng);
        HostFaces faces(kWidth, kHeight, 3);
        ProcParam param{};
        faces.fill(param);
        std::vector<int32_t> outlines = templateOutlines(param);
        param.faceOutline.ppOutlines = outlines.data();
        param.srcImage = &src.image;
        param.dstImage = &dst.image;
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
        const std::vector<uint8_t> luma(dst.plane0.data(), dst.plane0.data() + dst.plane0.size());
        const std::vector<uint8_t> chroma(dst.plane1.data(), dst.plane1.data() + dst.plane1.size());
        setKeys(handle, module.keys, 100);
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
        const bool changed = !std::equal(luma.begin(), luma.end(), dst.plane0.data()) ||
                             !std::equal(chroma.begin(), chroma.end(), dst.plane1.data());
        EXPECT_TRUE(changed) << module.name;
        zeltoGlimraUninit(handle);
        zeltoGlimraDestroy(handle);
    }
}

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
