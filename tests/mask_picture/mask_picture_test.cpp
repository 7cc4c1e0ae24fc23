// The face and skin masks of a real portrait: the template's landmarks are moved onto the
// face of the sample portrait by a similarity transform read off tools/demo/astronaut.png
// (eyes at about (206, 100) and (246, 103), mouth at about (222, 145)). The test reads the
// face cut of it, tests/data/astronaut_face_256.ppm (the 180 x 180 square at (140, 40)
// scaled to 256 x 256), scales it by 8 to a 2048 x 2048 frame, and the module builds both
// masks. They are written over the picture as test_output/mask_overlay.png for a person to
// look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "image/color_convert.h"
#include "image/image.h"
#include "mask/facial_mask.h"
#include "mask/mask_data.h"
#include "png_file.h"
#include "pool/worker_pool.h"

using namespace zelto;
using namespace zelto::test;

namespace {

constexpr int kSide = 256;  // the face cut
constexpr int kScale = 8;   // its pixels to frame pixels
constexpr int kFrame = kSide * kScale;
constexpr int kSmall = kFrame / 8;

// A point of the 512 x 512 portrait in the face cut.
struct Point {
    double x, y;
};

Point inCut(double x, double y) { return {(x - 140.0) * kSide / 180.0, (y - 40.0) * kSide / 180.0}; }

// Template point to the face cut: turn by 0.074 rad, scale by 0.83, eye midpoint onto the
// portrait's eye midpoint.
Point onPortrait(double x, double y)
{
    const double s = 0.83, a = 0.074;
    const double dx = x - 100.0, dy = y - 101.5;
    return inCut(226.0 + s * (dx * std::cos(a) - dy * std::sin(a)), 101.5 + s * (dx * std::sin(a) + dy * std::cos(a)));
}

// Mask value at a template point, through the portrait, in the 1/8-scale mask.
uint8_t maskAt(const Image *mask, double tx, double ty)
{
    const Point p = onPortrait(tx, ty);  // a pixel of the cut is a pixel of the 1/8-scale mask
    return mask->data[0][int(p.y) * mask->stride[0] + int(p.x)];
}

TEST(MaskPicture, TemplateWarpedOntoTheSamplePortrait)
{
    RgbPicture portrait = readPpm(std::string(ZELTO_SOURCE_DIR) + "/tests/data/astronaut_face_256.ppm");
    ASSERT_EQ(portrait.width, kSide);
    ASSERT_EQ(portrait.height, kSide);
    // The frame: every pixel of the cut repeated 8 x 8 times, as packed BGR, then NV21.
    std::vector<uint8_t> bgr(size_t(kFrame) * kFrame * 3);
    for (int y = 0; y < kFrame; ++y) {
        for (int x = 0; x < kFrame; ++x) {
            const uint8_t *p = portrait.at(x / kScale, y / kScale);
            uint8_t *q = &bgr[(size_t(y) * kFrame + x) * 3];
            q[0] = p[2], q[1] = p[1], q[2] = p[0];
        }
    }
    Image *src = createImage(kFrame, kFrame, kFrame, kZEImageFormat_NV21);
    bgrToNv21(bgr.data(), 3 * kFrame, src->data[0], src->data[1], kFrame, kFrame, kFrame, kFrame);
    FrameContext ctx;
    ctx.src = src;
    ctx.smallInput = createImage(kSmall, kSmall, kSmall, kZEImageFormat_NV21);
    ctx.smallBgr = createImage(kSmall, kSmall, kSmall, kZEImageFormat_BGR24);

    std::vector<int32_t> points;
    for (const auto &lm : kTemplateLandmarks) {
        const Point p = onPortrait(lm[0], lm[1]);
        points.push_back(int32_t(std::lround(p.x * kScale)));
        points.push_back(int32_t(std::lround(p.y * kScale)));
    }
    FaceOutline outline{};
    outline.i32FacesNum = 1;
    outline.ppOutlines = points.data();
    outline.i32OutlineNumOneFace = kLandmarkCount;
    outline.iConfidenceNumOneFace = 1;
    outline.iPoseNumOneFace = 3;
    const Point faceTopLeft = inCut(178, 60), faceBottomRight = inCut(272, 180);
    FaceRect rect{int32_t(faceTopLeft.x * kScale), int32_t(faceTopLeft.y * kScale),
                  int32_t(faceBottomRight.x * kScale), int32_t(faceBottomRight.y * kScale)};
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
    EXPECT_EQ(face->data[0][2 * kSmall + 2], 0);  // the wall, top left, outside the face box
    // Her skin is skin to the lookup table; the light wall behind her is not.
    EXPECT_GE(maskAt(skin, 65, 128), 128);
    EXPECT_GE(maskAt(skin, 135, 128), 128);
    for (const Point wall : {inCut(150, 45), inCut(145, 100), inCut(315, 45)}) {
        EXPECT_LE(skin->data[0][int(wall.y) * kSmall + int(wall.x)], 80) << wall.x << "," << wall.y;
    }

    // Overlay: the picture with the face mask in red and the skin mask in green, side by
    // side, the landmarks as cyan dots.
    RgbPicture both;
    both.width = 2 * kSide;
    both.height = kSide;
    both.rgb.resize(size_t(both.width) * kSide * 3);
    for (int half = 0; half < 2; ++half) {
        const Image *m = half == 0 ? face : skin;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const uint8_t *p = portrait.at(x, y);
                uint8_t *q = both.at(half * kSide + x, y);
                const int a = m->data[0][y * m->stride[0] + x];
                for (int c = 0; c < 3; ++c) {
                    q[c] = c == half ? uint8_t((p[c] * (255 - a) + 255 * a) / 255) : p[c];
                }
            }
        }
        for (const auto &lm : kTemplateLandmarks) {
            const Point p = onPortrait(lm[0], lm[1]);
            uint8_t *q = both.at(half * kSide + int(p.x), int(p.y));
            q[0] = 0, q[1] = 255, q[2] = 255;
        }
    }
    mkdir(ZELTO_TEST_OUTPUT_DIR, 0755);
    const std::string path = std::string(ZELTO_TEST_OUTPUT_DIR) + "/mask_overlay.png";
    EXPECT_TRUE(writePng(path, both));
    std::printf("overlay written to %s\n", path.c_str());

    mask.uninit();
    pool.stop();
    for (Image *i : {src, ctx.smallInput, ctx.smallBgr}) {
        releaseImage(i);
    }
}

}  // namespace
