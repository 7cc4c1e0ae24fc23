// The sample portrait through the public functions, as a camera host drives the library:
// the default networks, the mask module, soften levels 60 and 95 with the skin colour neutral,
// the outline of portrait.h. Before/after pictures go to test_output/ of the build tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "portrait.h"
#include "zelto_glimra.h"

namespace zelto::test {
namespace {

// Where the portrait's face sits in the frame: frame = (portrait - origin) * scale.
struct Placement {
    cv::Point origin{0, 0};
    int scale = 1;
    int32_t x(double v) const { return static_cast<int32_t>(std::lround((v - origin.x) * scale)); }
    int32_t y(double v) const { return static_cast<int32_t>(std::lround((v - origin.y) * scale)); }
    cv::Rect rect(const cv::Rect &r) const { return {x(r.x), y(r.y), r.width * scale, r.height * scale}; }
};

cv::Mat processAtLevel(const cv::Mat &portrait, int level, const Placement &at = {})
{
    BeautyHandle *handle = zeltoGlimraCreate();
    InitParam init{};
    init.logLevel = 0;
    init.modelDir = ZELTO_SOURCE_DIR "/models/default";
    init.width = init.stride = portrait.cols;
    init.height = portrait.rows;
    init.format = kZEImageFormat_NV21;
    EXPECT_EQ(zeltoGlimraInit(handle, &init), 0);
    ParamData value{};
    value.value = level;
    EXPECT_EQ(zeltoGlimraSetParam(handle, kZEzglm_skinSoften_level, &value), 0);
    ParamData neutral{};
    neutral.value = 50;  // skin colour unchanged (white stays at its default 0): the retouch alone
    EXPECT_EQ(zeltoGlimraSetParam(handle, kZEzglm_color_level, &neutral), 0);

    Nv21 src(portrait.cols), dst(portrait.cols);
    toNv21(portrait, &src);
    FaceRect rect = {at.x(kFace.left), at.y(kFace.top), at.x(kFace.right), at.y(kFace.bottom)};
    int32_t roll = 0;
    std::vector<int32_t> outline = templateOutlineOnThePortrait();
    for (size_t i = 0; i < outline.size(); i += 2) {
        outline[i] = at.x(outline[i]);
        outline[i + 1] = at.y(outline[i + 1]);
    }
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
    // Above level 80 the guided soften also takes the fine detail out of the skin of the lookup
    // table; the features keep theirs. Thresholds a little below what the default networks
    // reach.
    struct Case {
        int level;
        double cheekTextureAtMost;  // share of the original texture left on each cheek
        double featureEdgesAtLeast; // share of the original edge strength kept
        double skinShiftAtMost;     // mean luma change on the face skin, either way
    } cases[] = {{60, 0.77, 0.93, 0.75}, {95, 0.58, 0.91, 1.0}};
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

// The face enlarged four times (about 376 pixels wide, well beyond the 256 crop of the network):
// the skin texture finer than the crop never reaches the network and has to soften with the
// level like the rest, while the features keep their edges. Thresholds a little below what
// the default networks reach.
TEST(PortraitThroughTheApi, AFaceLargerThanTheNetworkCropSoftensLikeTheRest)
{
    const cv::Mat portrait = loadPortrait();
    ASSERT_FALSE(portrait.empty());
    Placement at;
    at.origin = {114, 10};
    at.scale = 4;
    cv::Mat large;
    cv::resize(portrait(cv::Rect(at.origin, cv::Size(224, 224))), large, cv::Size(), at.scale, at.scale,
               cv::INTER_CUBIC);
    const cv::Mat before = grey(large);
    struct Case {
        int level;
        double cheekTextureAtMost, featureEdgesAtLeast;
    } cases[] = {{60, 0.68, 0.95}, {95, 0.50, 0.92}};
    for (const Case &c : cases) {
        const cv::Mat out = processAtLevel(large, c.level, at);
        writePicture(std::string(ZELTO_TEST_OUTPUT_DIR) + "/astronaut_large_soften_" + std::to_string(c.level) +
                         ".png",
                     out);
        const cv::Mat after = grey(out);
        for (const cv::Rect &cheek : kCheeks) {
            const cv::Rect r = at.rect(cheek);
            const double t0 = texture(before, r), t1 = texture(after, r);
            std::printf("large level %d cheek (%d,%d): texture %.3f -> %.3f (%.0f%%)\n", c.level, r.x, r.y, t0, t1,
                        100 * t1 / t0);
            EXPECT_LT(t1, c.cheekTextureAtMost * t0) << "level " << c.level << " cheek at " << r.x;
        }
        const std::pair<const char *, cv::Rect> features[] = {
            {"eye", kEyes[0]}, {"eye", kEyes[1]}, {"brow", kBrows[0]}, {"brow", kBrows[1]}, {"lips", kLips}};
        for (const auto &[name, feature] : features) {
            const cv::Rect r = at.rect(feature);
            const double e0 = edges(before, r), e1 = edges(after, r);
            std::printf("large level %d %s (%d,%d): edges %.1f -> %.1f (%.0f%%)\n", c.level, name, r.x, r.y, e0, e1,
                        100 * e1 / e0);
            EXPECT_GT(e1, c.featureEdgesAtLeast * e0) << "level " << c.level << " " << name << " at " << r.x;
        }
    }
}

// The luma change after a 9 x 9 mean: what the eye sees as a brighter or darker area.
cv::Mat localChange(const cv::Mat &before, const cv::Mat &after)
{
    cv::Mat difference, local;
    cv::subtract(after, before, difference, cv::noArray(), CV_32F);
    cv::blur(difference, local, cv::Size(9, 9));
    return cv::abs(local);
}

// Soften 0 gives the face back as it came; at 95 the face's outline shows no bright or dark
// rim and the picture away from the face keeps its brightness.
TEST(PortraitThroughTheApi, LevelZeroKeepsTheFaceAndTheStrongLevelsLeaveNoRimNorChangeAwayFromIt)
{
    const cv::Mat portrait = loadPortrait();
    ASSERT_FALSE(portrait.empty());
    const cv::Mat before = grey(portrait);
    const cv::Mat face = faceWithoutFeatures();
    const cv::Mat kept = grey(processAtLevel(portrait, 0));
    for (const cv::Rect &r : kCheeks) {
        const double share = texture(kept, r) / texture(before, r);
        EXPECT_GT(share, 0.98) << "cheek at " << r.x;
        EXPECT_LT(share, 1.02) << "cheek at " << r.x;
    }
    cv::Mat difference;
    cv::absdiff(before, kept, difference);
    const double change = cv::mean(difference, face > 0)[0];
    std::printf("api level 0 mean |dY| on the face %.3f\n", change);
    EXPECT_LT(change, 0.1);

    const cv::Mat strong = grey(processAtLevel(portrait, 95));
    const cv::Mat moved = localChange(before, strong);
    // A band of 8 pixels each side of the face oval (the jaw and the hairline).
    cv::Mat band(kSide, kSide, CV_8U, cv::Scalar(0));
    cv::ellipse(band, cv::Point(226, 127), cv::Size(45, 60), 0, 0, 360, cv::Scalar(255), 17);
    const double rim = cv::mean(moved, band)[0];
    // Outside a box around the face twice its size.
    cv::Mat outside(kSide, kSide, CV_8U, cv::Scalar(255));
    outside(cv::Rect(130, 0, 192, 260)).setTo(0);
    const double share = cv::countNonZero((moved >= 2) & outside) / static_cast<double>(cv::countNonZero(outside));
    std::printf("api level 95 rim %.2f, outside moved by 2 or more %.2f%%\n", rim, 100 * share);
    EXPECT_LT(rim, 1.0);
    EXPECT_LT(share, 0.005);
}

}  // namespace
}  // namespace zelto::test
