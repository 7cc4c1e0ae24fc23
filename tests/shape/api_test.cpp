// The face shape through the public functions: level 0 leaves the bytes of a handle that never
// heard of it, the keys reach the module (named in the log, clamped to their ranges), and the
// warp lands in the output frame.
#include <gtest/gtest.h>

#include <array>

#include "api/beauty_handle.h"
#include "core/log.h"
#include "shape_run.h"
#include "support/api_fixture.h"
#include "support/log_capture.h"

namespace zelto::test {
namespace {

constexpr int32_t kW = 640, kH = 520;

void setKey(BeautyHandle *h, int32_t key, int32_t value)
{
    ParamData d{};
    d.value = value;
    ASSERT_EQ(zeltoGlimraSetParam(h, key, &d), 0);
}

// One frame with one face through Process; returns the output frame.
struct HostFrame {
    std::vector<Pt> face = faceLandmarks(2.0f, 10, 330, 260);
    std::vector<int32_t> points;
    FaceRect rect{};
    int32_t roll = 10;
    std::array<float, 3> poses{10, 0, 0};
    std::array<float, 103> confidences{};
    Frame src{kW, kH};
    Frame dst{kW, kH};
    ProcParam param{};

    HostFrame()
    {
        drawFaces(src, {face});
        const FaceOutline outline = outlineOf({face}, points);
        rect = {220, 150, 440, 390};
        param.faceInfo = {&rect, 1, 0, &roll};
        param.faceOutline = outline;
        param.faceOutline.pConfidences = confidences.data();
        param.faceOutline.pPoses = poses.data();
        param.srcImage = &src.image;
        param.dstImage = &dst.image;
    }
};

BeautyHandle *openHandle(int32_t logLevel = 0)
{
    BeautyHandle *h = zeltoGlimraCreate();
    const InitParam init = makeInitParam(logLevel, kW, kH, kW, kZEImageFormat_NV21);
    EXPECT_EQ(zeltoGlimraInit(h, &init), 0);
    return h;
}

void closeHandle(BeautyHandle *h)
{
    zeltoGlimraUninit(h);
    zeltoGlimraDestroy(h);
    setLogLevel(0);
}

// Two frames on each handle, with the colour module's default tables on: the second handle
// turned every shape control up and back to 0 before the first frame and between the two.
TEST(ShapeApi, LevelZeroGivesTheBytesOfAHandleThatNeverSetAShapeKey)
{
    BeautyHandle *plain = openHandle();
    BeautyHandle *shaped = openHandle();
    const int32_t keys[] = {kZEzglm_faceSlim_level, kZEzglm_eyeEnlarge_level, kZEzglm_noseSlim_level,
                            kZEzglm_chin_level};
    for (BeautyHandle *h : {plain, shaped}) {
        setKey(h, kZEzglm_color_level, 60);
    }
    for (int frame = 0; frame < 2; ++frame) {
        for (int32_t key : keys) {
            setKey(shaped, key, 70);
            setKey(shaped, key, 0);
        }
        HostFrame a, b;
        ASSERT_EQ(zeltoGlimraProcess(plain, &a.param), 0);
        ASSERT_EQ(zeltoGlimraProcess(shaped, &b.param), 0);
        EXPECT_EQ(a.dst.y, b.dst.y);
        EXPECT_EQ(a.dst.uv, b.dst.uv);
        EXPECT_EQ(a.src.y, b.src.y);
    }
    closeHandle(plain);
    closeHandle(shaped);
}

TEST(ShapeApi, TheWarpLandsInTheOutputFrame)
{
    BeautyHandle *h = openHandle();
    setKey(h, kZEzglm_eyeEnlarge_level, 100);
    HostFrame f;
    ASSERT_EQ(zeltoGlimraProcess(h, &f.param), 0);
    for (int first : {39, 51}) {
        const Pt c = centreOf(f.face, first, first + 11);
        const float radius = 1.5f * dist(f.face[static_cast<size_t>(first)], f.face[static_cast<size_t>(first) + 6]);
        const double growth = darkBlob(f.dst, c, radius).area / darkBlob(f.src, c, radius).area;
        EXPECT_GE(growth, 1.3);
        EXPECT_LE(growth, 1.6);
    }
    closeHandle(h);
}

TEST(ShapeApi, KeysAreNamedAndClampedToTheirRanges)
{
    BeautyHandle *h = openHandle(3);
    clearLog();
    setKey(h, kZEzglm_chin_level, -30);
    EXPECT_EQ(logCount("zeltoGlimraSetParam, key = kZEzglm_chin_level, value = -30"), 1);
    setKey(h, kZEzglm_eyeEnlarge_level, 250);
    setKey(h, kZEzglm_chin_level, -101);
    setKey(h, kZEzglm_noseSlim_level, -1);
    EXPECT_EQ(logCount("face shape: key 4098 value 250 out of 0..100, 100 used"), 1);
    EXPECT_EQ(logCount("face shape: key 4100 value -101 out of -100..100, -100 used"), 1);
    EXPECT_EQ(logCount("face shape: key 4099 value -1 out of 0..100, 0 used"), 1);
    EXPECT_EQ(logCount("Invalid key = 4098"), 0);
    const ShapeLevels &levels = h->faceShape->levels();
    EXPECT_EQ(levels.eyeEnlarge, 100);
    EXPECT_EQ(levels.chin, -100);
    EXPECT_EQ(levels.noseSlim, 0);
    // Frames do not repeat the message.
    HostFrame f;
    ASSERT_EQ(zeltoGlimraProcess(h, &f.param), 0);
    EXPECT_EQ(logCount("face shape: key 4098 value 250 out of 0..100, 100 used"), 1);
    closeHandle(h);
}

}  // namespace
}  // namespace zelto::test
