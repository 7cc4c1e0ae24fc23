// The face and skin masks of a real portrait: the template's landmarks are moved onto the
// face of tools/demo/astronaut.png by a similarity transform read off the picture (eyes at
// about (206, 100) and (246, 103), mouth at about (222, 145)), the portrait is scaled by 4 to
// a 2048 x 2048 frame, and the module builds both masks. The masks are written over the
// portrait as test_output/mask_overlay.png for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/stat.h>

#include "image/color_convert.h"
#include "image/image.h"
#include "mask/facial_mask.h"
#include "mask/mask_data.h"
#include "pool/worker_pool.h"

using namespace zelto;

namespace {

constexpr int kScale = 4;  // portrait pixels to frame pixels
constexpr int kFrame = 512 * kScale;
constexpr int kSmall = kFrame / 8;

// Template point to portrait point: turn by 0.074 rad, scale by 0.83, eye midpoint to eye midpoint.
cv::Point2d onPortrait(double x, double y)
{
    const double s = 0.83, a = 0.074;
    const double dx = x - 100.0, dy = y - 101.5;
    return {226.0 + s * (dx * std::cos(a) - dy * std::sin(a)), 101.5 + s * (dx * std::sin(a) + dy * std::cos(a))};
}

// Mask value at a template point, through the portrait, in the 1/8-scale mask.
uint8_t maskAt(const Image *mask, double tx, double ty)
{
    const cv::Point2d p = onPortrait(tx, ty) * double(kScale) / 8.0;
    return mask->data[0][int(p.y) * mask->stride[0] + int(p.x)];
}

TEST(MaskPicture, TemplateWarpedOntoTheSamplePortrait)
{
    const cv::Mat portrait = cv::imread(std::string(ZELTO_SOURCE_DIR) + "/tools/demo/astronaut.png", cv::IMREAD_COLOR);
    ASSERT_EQ(portrait.cols, 512);
    cv::Mat big;
    cv::resize(portrait, big, cv::Size(kFrame, kFrame), 0, 0, cv::INTER_LINEAR);

    Image *src = createImage(kFrame, kFrame, kFrame, kZEImageFormat_NV21);
    bgrToNv21(big.data, 3 * kFrame, src->data[0], src->data[1], kFrame, kFrame, kFrame, kFrame);
    FrameContext ctx;
    ctx.src = src;
    ctx.smallInput = createImage(kSmall, kSmall, kSmall, kZEImageFormat_NV21);
    ctx.smallBgr = createImage(kSmall, kSmall, kSmall, kZEImageFormat_BGR24);

    std::vector<int32_t> points;
    for (const auto &lm : kTemplateLandmarks) {
        const cv::Point2d p = onPortrait(lm[0], lm[1]) * double(kScale);
        points.push_back(int32_t(std::lround(p.x)));
        points.push_back(int32_t(std::lround(p.y)));
    }
    FaceOutline outline{};
    outline.i32FacesNum = 1;
    outline.ppOutlines = points.data();
    outline.i32OutlineNumOneFace = kLandmarkCount;
    outline.iConfidenceNumOneFace = 1;
    outline.iPoseNumOneFace = 3;
    FaceRect rect{178 * kScale, 60 * kScale, 272 * kScale, 180 * kScale};
    int32_t roll = 4;
    const FaceInfo info{&rect, 1, 0, &roll};

    WorkerPool pool("mask-picture");
    pool.start();
    FacialMask mask;
    mask.init(kFrame, kFrame, nullptr, &pool);
    ASSERT_EQ(mask.updateFaceRoi(src, &info), 0);
    ASSERT_EQ(mask.calcSkinMask(&ctx, &outline, true), 0);
    const Image *face = mask.slot(MASK_FACE_FROM_WARP);
    const Image *skin = mask.getSkinMask();

    // The face mask follows the face: cheeks and forehead in, eyes and lips out.
    EXPECT_GE(maskAt(face, 65, 128), 240);   // left cheek
    EXPECT_GE(maskAt(face, 135, 128), 240);  // right cheek
    EXPECT_GE(maskAt(face, 100, 60), 240);   // forehead
    EXPECT_LE(maskAt(face, 75, 101), 80);    // left eye
    EXPECT_LE(maskAt(face, 125, 101), 80);   // right eye
    EXPECT_LE(maskAt(face, 101, 157), 80);   // mouth
    EXPECT_EQ(face->data[0][10 * kSmall + 10], 0);  // the flag, far from the face
    // Her skin is skin to the lookup table; the grey wall behind her is not.
    EXPECT_GE(maskAt(skin, 65, 128), 128);
    EXPECT_GE(maskAt(skin, 135, 128), 128);
    EXPECT_LE(skin->data[0][(60 * kScale / 8) * kSmall + 330 * kScale / 8], 80);

    // Overlay: the portrait with the face mask in red and the skin mask in green, side by side.
    cv::Mat faceMask(kSmall, kSmall, CV_8UC1, face->data[0], size_t(face->stride[0]));
    cv::Mat skinMask(kSmall, kSmall, CV_8UC1, skin->data[0], size_t(skin->stride[0]));
    auto overlay = [&](const cv::Mat &m, int channel) {
        cv::Mat up, out = portrait.clone();
        cv::resize(m, up, portrait.size(), 0, 0, cv::INTER_LINEAR);
        for (int y = 0; y < out.rows; ++y) {
            for (int x = 0; x < out.cols; ++x) {
                cv::Vec3b &px = out.at<cv::Vec3b>(y, x);
                const int a = up.at<uint8_t>(y, x);
                px[channel] = uint8_t((px[channel] * (255 - a) + 255 * a) / 255);
            }
        }
        for (const auto &lm : kTemplateLandmarks) {
            cv::circle(out, onPortrait(lm[0], lm[1]), 1, cv::Scalar(255, 255, 0), -1);
        }
        return out;
    };
    cv::Mat both;
    cv::hconcat(overlay(faceMask, 2), overlay(skinMask, 1), both);
    mkdir(ZELTO_TEST_OUTPUT_DIR, 0755);
    const std::string path = std::string(ZELTO_TEST_OUTPUT_DIR) + "/mask_overlay.png";
    EXPECT_TRUE(cv::imwrite(path, both));
    std::printf("overlay written to %s\n", path.c_str());

    mask.uninit();
    pool.stop();
    for (Image *i : {src, ctx.smallInput, ctx.smallBgr}) {
        releaseImage(i);
    }
}

}  // namespace
