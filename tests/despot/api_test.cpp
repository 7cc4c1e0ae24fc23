// The two levels through the public functions, with networks that return their input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host_frames.h"
#include "support/alloc_count.h"
#include "synthetic_face.h"
#include "zelto_glimra.h"

namespace zelto::test {
namespace {

struct Settings {
    bool setDespot;  // false: the handle never hears of the key
    int despot, underEye;
};

// The synthetic face with a spot on the cheek through a handle at soften level 60.
SyntheticFace processed(const Settings &s)
{
    BeautyHandle *handle = initialisedHandle(kFrameW, kFrameH);
    EXPECT_NE(handle, nullptr);
    setValue(handle, kZEzglm_skinSoften_switch, 1);
    setValue(handle, kZEzglm_skinSoften_level, 60);
    setValue(handle, kZEzglm_skinColor_switch, 0);
    if (s.setDespot) {
        // A level set and taken back must leave no trace either.
        setValue(handle, kZEzglm_despot_level, 80);
        setValue(handle, kZEzglm_underEye_level, 80);
        setValue(handle, kZEzglm_despot_level, s.despot);
        setValue(handle, kZEzglm_underEye_level, s.underEye);
    }
    SyntheticFace face(3);
    ProcParam param{};
    param.faceInfo = face.info();
    param.faceOutline = face.outline();
    param.srcImage = param.dstImage = &face.image;
    for (int frame = 0; frame < 2; ++frame) {
        SyntheticFace again(3);
        again.plantSpot(toFrame(70, 130), 4.0f, 30, 6);
        again.darkenUnderEyes(15);
        face.pixels = again.pixels;
        EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
    }
    zeltoGlimraDestroy(handle);
    return face;
}

TEST(DespotApi, LevelZeroIsByteIdenticalToAHandleThatNeverSetIt)
{
    const SyntheticFace never = processed({false, 0, 0});
    const SyntheticFace zero = processed({true, 0, 0});
    EXPECT_EQ(never.pixels, zero.pixels);
}

TEST(DespotApi, TheLevelsReachTheFace)
{
    const SyntheticFace off = processed({false, 0, 0});
    const SyntheticFace despot = processed({true, 100, 0});
    const SyntheticFace underEye = processed({true, 0, 100});
    // The spot's centre comes up toward the skin; under the eyes something changes.
    const Pt c = toFrame(70, 130);
    EXPECT_GE(despot.luma(int(c.x), int(c.y)) - off.luma(int(c.x), int(c.y)), 15);
    EXPECT_NE(underEye.pixels, off.pixels);
    const Pt eye = landmark(48);
    long below = 0, above = 0;
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x)
            (y > eye.y && y < eye.y + 60 && std::fabs(x - eye.x) < 40 ? below : above) +=
                underEye.luma(x, y) != off.luma(x, y);
    EXPECT_GT(below, 0);
}

// Both corrections at full strength allocate nothing after the first frame.
TEST(DespotApi, FramesAfterTheFirstAllocateNothing)
{
    BeautyHandle *handle = initialisedHandle(kFrameW, kFrameH);
    ASSERT_NE(handle, nullptr);
    setValue(handle, kZEzglm_skinSoften_level, 60);
    setValue(handle, kZEzglm_despot_level, 100);
    setValue(handle, kZEzglm_underEye_level, 100);
    SyntheticFace face(3);
    ProcParam param{};
    param.faceInfo = face.info();
    param.faceOutline = face.outline();
    param.srcImage = param.dstImage = &face.image;
    for (int frame = 0; frame < 4; ++frame) {
        SyntheticFace again(3);
        again.plantSpot(toFrame(70, 130), 4.0f, 30, 6);
        again.darkenUnderEyes(15);
        face.pixels = again.pixels;
        if (frame > 0) startAllocationCount();
        ASSERT_EQ(zeltoGlimraProcess(handle, &param), 0);
        if (frame > 0) {
            EXPECT_EQ(stopAllocationCount(), 0) << "frame " << frame;
        }
    }
    zeltoGlimraDestroy(handle);
}

}  // namespace
}  // namespace zelto::test
