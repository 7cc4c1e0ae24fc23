// The sample portrait through the skin-soften stage with the default networks: the frame is
// staged, retouched and finished as Process does, with a stand-in mask module whose face
// and skin masks are drawn by hand (face oval at 255, eyes, brows and lips at 0; the skin mask
// at 1/8 scale). Before/after pictures go to test_output/ of the build tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "aiskin/skin_soften.h"
#include "core/log.h"
#include "fake_masks.h"
#include "image/image.h"
#include "output/image_bundle.h"
#include "pool/worker_pool.h"
#include "portrait.h"

namespace zelto::test {
namespace {

// The hand-drawn masks of the portrait: the face mask at full size, the skin mask (the same
// drawing, as a skin-colour mask leaves out eyes, brows and lips) at 1/8 scale.
void drawMasks(FakeMasks *masks, std::vector<uint8_t> *skinPixels, Image *skinImage)
{
    const cv::Mat face = faceWithoutFeatures();
    masks->facePlane.assign(face.data, face.data + kSide * kSide);
    masks->facePlaneWidth = kSide;
    cv::Mat small;
    cv::resize(face, small, cv::Size(kSide / 8, kSide / 8), 0, 0, cv::INTER_AREA);
    skinPixels->assign(small.data, small.data + small.total());
    skinImage->format = kZEImageFormat_GRAY;
    skinImage->width = skinImage->height = skinImage->stride[0] = kSide / 8;
    skinImage->data[0] = skinPixels->data();
}

class PortraitRetouch : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogLevel(0);
        portrait = loadPortrait();
        ASSERT_FALSE(portrait.empty());
        ASSERT_EQ(portrait.cols, kSide);
        drawMasks(&masks, &skinPixels, &skinImage);
        masks.skin = &skinImage;
        masks.roi.faceNum = 1;
        masks.roi.rects[0] = FaceRect{170, 66, 282, 194};
        pool.start();
        soften.init(kSide, kSide, kSide, kZEImageFormat_NV21, ZELTO_SOURCE_DIR "/models/default", &masks, nullptr,
                    &pool);
        mkdir(ZELTO_TEST_OUTPUT_DIR, 0755);
    }
    void TearDown() override
    {
        soften.uninit();
        bundle.release(&ctx);
        pool.stop();
    }

    // One frame at the level, as Process runs the stages; returns the output as BGR.
    cv::Mat retouch(int level)
    {
        ParamData d{};
        d.value = level;
        soften.setParam(kZEzglm_skinSoften_level, &d);
        Nv21 src, dst;
        toNv21(portrait, &src);
        ctx.processed = false;
        bundle.stage(&src.image, &dst.image, &ctx);
        soften.process(&ctx);
        bundle.finish(&ctx);
        return toBgr(dst);
    }

    cv::Mat portrait;
    FakeMasks masks;
    std::vector<uint8_t> skinPixels;
    Image skinImage{};
    WorkerPool pool{"picture"};
    SkinSoften soften;
    ImageBundle bundle{8};
    FrameContext ctx;
};

TEST_F(PortraitRetouch, SkinTextureDropsWhileEyesBrowsAndLipsKeepTheirEdgesAndTheSkinItsBrightness)
{
    writePicture(ZELTO_TEST_OUTPUT_DIR "/astronaut_before.png", portrait);
    const cv::Mat before = grey(portrait);
    // Thresholds a little below what the default networks reach, so that a weaker retouch,
    // blurred features or a brightness bias fails.
    struct Case {
        int level;
        double cheekTextureAtMost;  // share of the original texture left on each cheek
        double featureEdgesAtLeast; // share of the original edge strength kept
        double skinShiftAtMost;     // mean luma change on the face skin, either way
    } cases[] = {{60, 0.75, 0.97, 0.75}, {95, 0.50, 0.97, 0.8}};
    for (const Case &c : cases) {
        const cv::Mat out = retouch(c.level);
        writePicture(std::string(ZELTO_TEST_OUTPUT_DIR) + "/astronaut_soften_" + std::to_string(c.level) + ".png", out);
        const cv::Mat after = grey(out);
        for (const cv::Rect &r : kCheeks) {
            const double t0 = texture(before, r), t1 = texture(after, r);
            std::printf("level %d cheek (%d,%d): texture %.2f -> %.2f (%.0f%%)\n", c.level, r.x, r.y, t0, t1, 100 * t1 / t0);
            EXPECT_LT(t1, c.cheekTextureAtMost * t0) << "level " << c.level << " cheek at " << r.x;
        }
        const std::pair<const char *, cv::Rect> features[] = {
            {"eye", kEyes[0]}, {"eye", kEyes[1]}, {"brow", kBrows[0]}, {"brow", kBrows[1]}, {"lips", kLips}};
        for (const auto &[name, r] : features) {
            const double e0 = edges(before, r), e1 = edges(after, r);
            std::printf("level %d %s (%d,%d): edges %.1f -> %.1f (%.0f%%)\n", c.level, name, r.x, r.y, e0, e1, 100 * e1 / e0);
            EXPECT_GT(e1, c.featureEdgesAtLeast * e0) << "level " << c.level << " " << name << " at " << r.x;
        }
        const double shift = skinLumaShift(before, after);
        std::printf("level %d skin luma shift %+.2f\n", c.level, shift);
        EXPECT_LT(std::abs(shift), c.skinShiftAtMost) << "level " << c.level;
        // Away from the face the picture keeps its detail.
        const cv::Rect background(400, 420, 60, 60);
        EXPECT_GT(edges(after, background), 0.9 * edges(before, background));
    }
}

}  // namespace
}  // namespace zelto::test
