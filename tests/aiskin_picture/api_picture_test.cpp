// The sample portrait through the public functions, as a camera host drives the library:
// the default networks, the mask module, soften levels 60 and 95 with the skin colour neutral,
// the outline of portrait.h. Before/after pictures go to test_output/ of the build tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "portrait.h"
#include "zelto_glimra.h"

namespace zelto::test {
namespace {

cv::Mat processAtLevel(const cv::Mat &portrait, int level)
{
    BeautyHandle *handle = zeltoGlimraCreate();
    InitParam init{};
    init.logLevel = 0;
    init.modelDir = ZELTO_SOURCE_DIR "/models/default";
    init.width = init.height = init.stride = kSide;
    init.format = kZEImageFormat_NV21;
    EXPECT_EQ(zeltoGlimraInit(handle, &init), 0);
    ParamData value{};
    value.value = level;
    EXPECT_EQ(zeltoGlimraSetParam(handle, kZEzglm_skinSoften_level, &value), 0);
    ParamData neutral{};
    neutral.value = 50;  // skin colour unchanged (white stays at its default 0): the retouch alone
    EXPECT_EQ(zeltoGlimraSetParam(handle, kZEzglm_color_level, &neutral), 0);

    Nv21 src, dst;
    toNv21(portrait, &src);
    FaceRect rect = kFace;
    int32_t roll = 0;
    std::vector<int32_t> outline = templateOutlineOnThePortrait();
    float poses[3] = {kRoll, 0.0f, 0.0f};
    ProcParam param{};
    param.faceInfo.pFaceRects = &rect;
    param.faceInfo.faceNum = 1;
    param.faceInfo.pRolls = &roll;
    param.faceOutline.i32FacesNum = 1;
    param.faceOutline.ppOutlines = outline.data();
    param.faceOutline.i32OutlineNumOneFace = kLandmarkCount;
    param.faceOutline.pPoses = poses;
    param.faceOutline.iPoseNumOneFace = 3;
    param.faceOutline.iConfidenceNumOneFace = 1;  // the confidences themselves are not read
    param.srcImage = &src.image;
    param.dstImage = &dst.image;
    EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
    EXPECT_EQ(zeltoGlimraUninit(handle), 0);
    EXPECT_EQ(zeltoGlimraDestroy(handle), 0);
    return toBgr(dst);
}

TEST(PortraitThroughTheApi, SkinTextureDropsWhileEyesBrowsAndLipsKeepTheirEdgesAndTheSkinItsBrightness)
{
    const cv::Mat portrait = loadPortrait();
    ASSERT_FALSE(portrait.empty());
    mkdir(ZELTO_TEST_OUTPUT_DIR, 0755);
    const cv::Mat before = grey(portrait);
    // Above level 80 the guided soften also works on the skin of the lookup table at 1/8
    // scale: its edge-aware 9 x 9 blur there spans most of this small face, so the edges round
    // the features and the skin's brightness move more than at 60. Thresholds a little below
    // what the default networks reach.
    struct Case {
        int level;
        double cheekTextureAtMost;  // share of the original texture left on each cheek
        double featureEdgesAtLeast; // share of the original edge strength kept
        double skinShiftAtMost;     // mean luma change on the face skin, either way
    } cases[] = {{60, 0.77, 0.93, 0.75}, {95, 0.55, 0.82, 3.0}};
    for (const Case &c : cases) {
        const cv::Mat out = processAtLevel(portrait, c.level);
        writePicture(std::string(ZELTO_TEST_OUTPUT_DIR) + "/astronaut_api_soften_" + std::to_string(c.level) + ".png",
                    out);
        const cv::Mat after = grey(out);
        double cheekShare = 0.0;
        for (const cv::Rect &r : kCheeks) {
            const double t0 = texture(before, r), t1 = texture(after, r);
            std::printf("api level %d cheek (%d,%d): texture %.2f -> %.2f (%.0f%%)\n", c.level, r.x, r.y, t0, t1,
                        100 * t1 / t0);
            EXPECT_LT(t1, c.cheekTextureAtMost * t0) << "level " << c.level << " cheek at " << r.x;
            cheekShare = std::max(cheekShare, t1 / t0);
        }
        const std::pair<const char *, cv::Rect> features[] = {
            {"eye", kEyes[0]}, {"eye", kEyes[1]}, {"brow", kBrows[0]}, {"brow", kBrows[1]}, {"lips", kLips}};
        for (const auto &[name, r] : features) {
            const double e0 = edges(before, r), e1 = edges(after, r);
            std::printf("api level %d %s (%d,%d): edges %.1f -> %.1f (%.0f%%)\n", c.level, name, r.x, r.y, e0, e1,
                        100 * e1 / e0);
            EXPECT_GT(e1, c.featureEdgesAtLeast * e0) << "level " << c.level << " " << name << " at " << r.x;
            // The features keep clearly more of their edges than the cheeks of their texture.
            EXPECT_GT(e1 / e0, cheekShare + 0.15) << "level " << c.level << " " << name << " at " << r.x;
        }
        const double shift = skinLumaShift(before, after);
        std::printf("api level %d skin luma shift %+.2f\n", c.level, shift);
        EXPECT_LT(std::abs(shift), c.skinShiftAtMost) << "level " << c.level;
    }
}

}  // namespace
}  // namespace zelto::test
