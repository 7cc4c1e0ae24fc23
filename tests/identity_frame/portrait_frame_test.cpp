// The sample portrait through the public functions with networks that return their input, at
// the soften levels that add the guided soften (81 to 100). Away from the face only the
// guided soften and the frame finish touch the frame, and only where the skin mask is: a
// pixel whose 1/8-scale neighbourhood has no skin comes out exactly as it went in, and so
// does the chroma of every pixel away from the face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/frame_context.h"
#include "host_frames.h"
#include "image/image.h"
#include "mask/mask_data.h"
#include "mask/skin_mask.h"
#include "portrait.h"

namespace zelto::test {
namespace {

// The face box and outline of portrait.h.
// The retouch works on the face box grown by half of 0.45 of its side (95) across and of 0.75
// along: 21 and 35 pixels. Pixels more than 16 further out are away from the face.
constexpr int kAcross = 21 + 16, kAlong = 35 + 16;
constexpr int kSmall = kSide / 8;

// The lookup skin mask of the frame at 1/8 scale, as the mask module makes it.
std::vector<uint8_t> smallSkinMask(Nv21 &frame)
{
    FrameContext ctx;
    ctx.src = &frame.image;
    ctx.smallInput = createImage(kSmall, kSmall, kSmall, kZEImageFormat_NV21);
    ctx.smallBgr = createImage(kSmall, kSmall, kSmall, kZEImageFormat_BGR24);
    Image *mask = createImage(kSmall, kSmall, kSmall, kZEImageFormat_GRAY);
    EXPECT_TRUE(calcLutSkinMask(&ctx, mask));
    std::vector<uint8_t> skin(mask->data[0], mask->data[0] + kSmall * kSmall);
    releaseImage(ctx.smallInput);
    releaseImage(ctx.smallBgr);
    releaseImage(mask);
    return skin;
}

bool awayFromTheFace(int x, int y)
{
    return x < kFace.left - kAcross || x > kFace.right + kAcross || y < kFace.top - kAlong ||
           y > kFace.bottom + kAlong;
}

// The two small-scale samples that the 8-fold upscale blends for full-size index i.
std::pair<int, int> upscaleTaps(int i)
{
    const float p = (static_cast<float>(i) + 0.5f) / 8.0f;
    return {static_cast<int>(std::max(0.0f, p - 0.5f)), std::min(kSmall - 1, static_cast<int>(p + 0.5f))};
}

// No skin at the small-scale samples of (x, y): there the guided soften changed nothing that
// the finish blends into the pixel, and left the detail weight at 255.
bool noSkinAround(const std::vector<uint8_t> &skin, int x, int y)
{
    const auto [x0, x1] = upscaleTaps(x);
    const auto [y0, y1] = upscaleTaps(y);
    return (skin[y0 * kSmall + x0] | skin[y0 * kSmall + x1] | skin[y1 * kSmall + x0] | skin[y1 * kSmall + x1]) == 0;
}

// The portrait through one Process call of the handle, with the template's outline on its face;
// the retouched copy. The input frame is left as it was.
Nv21 retouchPortrait(BeautyHandle *handle, const Nv21 &original)
{
    std::vector<int32_t> outline = templateOutlineOnThePortrait();
    float poses[3] = {kRoll, 0.0f, 0.0f};
    float confidence = 0.9f;
    FaceRect rect = kFace;
    int32_t roll = 0;  // Process writes the rolls it derives here
    Nv21 src = original, dst;
    src.image.data[0] = src.luma.data();
    src.image.data[1] = src.chroma.data();
    ProcParam param{};
    param.faceInfo = {&rect, 1, 0, &roll};
    param.faceOutline.i32FacesNum = 1;
    param.faceOutline.ppOutlines = outline.data();
    param.faceOutline.i32OutlineNumOneFace = kLandmarkCount;
    param.faceOutline.pPoses = poses;
    param.faceOutline.iPoseNumOneFace = 3;
    param.faceOutline.pConfidences = &confidence;
    param.faceOutline.iConfidenceNumOneFace = 1;
    param.srcImage = &src.image;
    param.dstImage = &dst.image;
    EXPECT_EQ(zeltoGlimraProcess(handle, &param), 0);
    return dst;
}

TEST(PortraitFrame, AwayFromTheFaceOnlySkinChangesAtTheGuidedSoftenLevels)
{
    const cv::Mat portrait = loadPortrait();
    ASSERT_FALSE(portrait.empty());
    Nv21 original;
    toNv21(portrait, &original);
    const std::vector<uint8_t> skin = smallSkinMask(original);

    BeautyHandle *handle = initialisedHandle(kSide, kSide);
    ASSERT_NE(handle, nullptr);
    setValue(handle, kZEzglm_skinSoften_switch, 1);
    setValue(handle, kZEzglm_skinColor_switch, 0);
    long awayWithoutSkin = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) awayWithoutSkin += awayFromTheFace(x, y) && noSkinAround(skin, x, y);
    // The lookup mask takes much of the suit and the background for skin (it is a colour
    // table); what is left away from the face is still a large share of the picture.
    EXPECT_GT(awayWithoutSkin, kSide * kSide / 8);
    std::printf("%ld pixels away from the face have no skin at their small-scale samples\n", awayWithoutSkin);

    for (int level = 81; level <= 100; ++level) {
        setValue(handle, kZEzglm_skinSoften_level, level);
        const Nv21 dst = retouchPortrait(handle, original);
        long away = 0, awayChanged = 0, offSkinChanged = 0, chromaChanged = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                if (!awayFromTheFace(x, y)) continue;
                const size_t i = static_cast<size_t>(y) * kSide + x;
                const bool changed = dst.luma[i] != original.luma[i];
                ++away;
                awayChanged += changed;
                offSkinChanged += changed && noSkinAround(skin, x, y);
                const size_t c = static_cast<size_t>(y / 2) * kSide + x;
                chromaChanged += dst.chroma[c] != original.chroma[c];
            }
        }
        std::printf("soften %d: %.1f%% of the luma away from the face changed, %ld pixels off the skin\n", level,
                    100.0 * awayChanged / away, offSkinChanged);
        EXPECT_EQ(offSkinChanged, 0) << "soften " << level;
        EXPECT_EQ(chromaChanged, 0) << "soften " << level;
    }
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
}

// The portrait retouched once at the given soften level by a fresh handle.
std::vector<uint8_t> lumaAtLevel(const Nv21 &original, int32_t level)
{
    BeautyHandle *handle = initialisedHandle(kSide, kSide);
    if (handle == nullptr) return {};
    setValue(handle, kZEzglm_skinSoften_switch, 1);
    setValue(handle, kZEzglm_skinSoften_level, level);
    const Nv21 dst = retouchPortrait(handle, original);
    zeltoGlimraUninit(handle);
    zeltoGlimraDestroy(handle);
    return dst.luma;
}

// A host may send any int32 as the level: above 100 it acts as 100, in the network's blend and
// in the guided soften's strength alike (a strength computed from the raw level overflowed).
TEST(PortraitFrame, SoftenLevelsAbove100ActAs100)
{
    const cv::Mat portrait = loadPortrait();
    ASSERT_FALSE(portrait.empty());
    Nv21 original;
    toNv21(portrait, &original);
    const std::vector<uint8_t> at100 = lumaAtLevel(original, 100);
    ASSERT_FALSE(at100.empty());
    EXPECT_NE(at100, original.luma);
    for (int32_t level : {101, 1000, 2147483647}) {
        EXPECT_EQ(lumaAtLevel(original, level), at100) << "soften " << level;
    }
}

}  // namespace
}  // namespace zelto::test
