// The make-up through the public functions: its keys are routed and named, and a handle whose
// levels are 0 gives the bytes of a handle that never heard of the make-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "makeup/synthetic_face.h"
#include "support/api_fixture.h"
#include "support/guarded_buffer.h"
#include "support/log_capture.h"

namespace zelto {
namespace {

constexpr int32_t kWidth = 480, kHeight = 360;

void setValue(BeautyHandle *handle, int32_t key, int32_t value)
{
    ParamData data{};
    data.value = value;
    ASSERT_EQ(zeltoGlimraSetParam(handle, key, &data), 0);
}

// Runs two frames through a fresh handle after `configure`, returns the last output frame.
template <class Configure>
std::vector<uint8_t> processed(Configure configure)
{
    const std::vector<test::SyntheticFace> faces = {test::SyntheticFace({240, 200, 2.2f, 8.0f})};
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = test::makeInitParam(0, kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    zeltoGlimraInit(handle, &init);
    configure(handle);
    test::GuardedImage frame(kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    for (int f = 0; f < 2; ++f) {
        test::paintFaces(frame.image, faces, 3);
        test::HostFaces host = test::hostFaces(faces);
        ProcParam param{};
        param.faceInfo = host.info();
        param.faceOutline = host.outline();
        param.srcImage = &frame.image;
        param.dstImage = &frame.image;
        EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 3 / 2);
    std::copy_n(frame.image.data[0], kWidth * kHeight, bytes.begin());
    std::copy_n(frame.image.data[1], kWidth * kHeight / 2, bytes.begin() + kWidth * kHeight);
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
    return bytes;
}

TEST(MakeUpApi, LevelZeroIsTheFrameOfAHandleWithoutMakeUp)
{
    const std::vector<uint8_t> untouched = processed([](BeautyHandle *) {});
    const std::vector<uint8_t> zero = processed([](BeautyHandle *h) {
        setValue(h, kZEzglm_lipColor, 0x9C2A6E);
        setValue(h, kZEzglm_blushColor, 0x102030);
        setValue(h, kZEzglm_lip_level, 60);  // set and taken back
        setValue(h, kZEzglm_lip_level, 0);
        setValue(h, kZEzglm_blush_level, 0);
        setValue(h, kZEzglm_teethWhite_level, -7);  // acts as 0
    });
    EXPECT_EQ(zero, untouched);
    const std::vector<uint8_t> lips = processed([](BeautyHandle *h) { setValue(h, kZEzglm_lip_level, 100); });
    EXPECT_NE(lips, untouched);
}

TEST(MakeUpApi, KeysAreNamedAndRoutedToTheMakeUp)
{
    BeautyHandle *handle = zeltoGlimraCreate();
    const InitParam init = test::makeInitParam(3, kWidth, kHeight, kWidth, kZEImageFormat_NV21);
    zeltoGlimraInit(handle, &init);
    const struct {
        int32_t key;
        const char *name;
    } keys[] = {{kZEzglm_lipColor, "kZEzglm_lipColor"},
                {kZEzglm_lip_level, "kZEzglm_lip_level"},
                {kZEzglm_blushColor, "kZEzglm_blushColor"},
                {kZEzglm_blush_level, "kZEzglm_blush_level"},
                {kZEzglm_teethWhite_level, "kZEzglm_teethWhite_level"}};
    for (const auto &k : keys) {
        test::clearLog();
        setValue(handle, k.key, 40);
        EXPECT_TRUE(test::logContains(kLogInfo, GLM_TAG, std::string("zeltoGlimraSetParam, key = ") + k.name +
                                                             ", value = 40"));
        EXPECT_EQ(test::logCount("Invalid key = " + std::to_string(k.key)), 0);
        EXPECT_EQ(test::logCount("Invalid param, key = " + std::to_string(k.key)), 0);
    }
    // A level out of range is reported once, with the level that is used.
    test::clearLog();
    setValue(handle, kZEzglm_blush_level, 180);
    EXPECT_EQ(test::logCount("make-up level 180 of key 8196 outside 0 to 100, 100 used"), 1);
    // Another key of the make-up range is refused by the module.
    test::clearLog();
    setValue(handle, 0x2006, 1);
    EXPECT_EQ(test::logCount("Invalid param, key = 8198"), 1);
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
    setLogLevel(0);
}

}  // namespace
}  // namespace zelto
