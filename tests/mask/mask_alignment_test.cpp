// Where the face mask lands: a template of dark dots at three landmarks (both eyes, the lips)
// warped onto an outline that is the template moved and scaled onto the frame. The dots must
// sit where those landmarks are, in the 1/8-scale mask (whose pixels are the working images'
// pixels: the frame resized over their whole size) and in the face crop that the retouch
// blends (the frame view at (left, top) of width x height, resized to n x n).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/image.h"
#include "image/resize.h"
#include "mask/facial_mask.h"
#include "mask/grey_picture.h"
#include "mask/mask_data.h"

using namespace zelto;
using namespace zelto::test;

namespace {

constexpr int kDotLevel = 230;     // the template outside the dots
constexpr double kDotRadius = 18;  // template pixels
// Template landmarks at the dots: inside the left eye, inside the right eye, the inner lips.
constexpr int kDotPoints[3] = {96, 99, 89};

// The template of dots: a cone of darkness around each landmark, kDotLevel elsewhere.
void drawDots(const Image *templ)
{
    for (int y = 0; y < kTemplateHeight; ++y) {
        for (int x = 0; x < kTemplateWidth; ++x) {
            double v = kDotLevel;
            for (int p : kDotPoints) {
                const double d = std::hypot(x - kTemplateLandmarks[p][0], y - kTemplateLandmarks[p][1]);
                v = std::min(v, kDotLevel * d / kDotRadius);
            }
            templ->data[0][y * templ->stride[0] + x] = uint8_t(std::lround(v));
        }
    }
}

struct PointD {
    double x, y;
};

// Centre of the darkness (kDotLevel - value) of one dot: the pixels within `radius` of `near`.
PointD darkCentre(const uint8_t *pixels, int stride, int width, int height, PointD near, double radius)
{
    double sx = 0, sy = 0, sw = 0;
    for (int y = std::max(0, int(near.y - radius)); y <= std::min(height - 1, int(near.y + radius)); ++y) {
        for (int x = std::max(0, int(near.x - radius)); x <= std::min(width - 1, int(near.x + radius)); ++x) {
            if (std::hypot(x - near.x, y - near.y) > radius) {
                continue;
            }
            const double w = std::max(0, kDotLevel - int(pixels[y * stride + x]));
            sx += w * x, sy += w * y, sw += w;
        }
    }
    return sw > 0 ? PointD{sx / sw, sy / sw} : PointD{-1e9, -1e9};
}

// Small position of a frame position, for a resize from frame side f to small side m that maps
// pixel centres onto pixel centres.
double smallOf(double frame, int f, int m) { return (frame + 0.5) * m / f - 0.5; }

struct Face {
    int frameWidth, frameHeight;
    double scale;  // frame pixels per template pixel
};

class MaskAlignment : public ::testing::TestWithParam<Face> {
protected:
    void SetUp() override
    {
        const Face f = GetParam();
        maskW_ = int(std::ceil((f.frameWidth / 8) / 16.0)) * 16;
        maskH_ = int(std::ceil((f.frameHeight / 8) / 16.0)) * 16;
        mask_.init(f.frameWidth, f.frameHeight, nullptr, nullptr);
        drawDots(mask_.warper().modelMask());
    }
    void TearDown() override { mask_.uninit(); }

    // The face: the template's landmarks scaled and moved, with its crop around it.
    void warpFace(int shift)
    {
        const Face f = GetParam();
        originX_ = 97 + shift;
        originY_ = 61 + shift;
        std::vector<int32_t> pts;
        for (int i = 0; i < kLandmarkCount; ++i) {
            pts.push_back(int32_t(std::lround(originX_ + f.scale * kTemplateLandmarks[i][0])));
            pts.push_back(int32_t(std::lround(originY_ + f.scale * kTemplateLandmarks[i][1])));
        }
        outline_ = HostOutline{};
        outline_.addPoints(pts);
        rect_ = {pts[0], pts[2 * 21 + 1], pts[2 * 18], pts[2 * 9 + 1]};
        FaceInfo info{&rect_, 1, 0, nullptr};
        Image frame{kZEImageFormat_NV21, f.frameWidth, f.frameHeight, 0, {}, {}};
        ASSERT_EQ(mask_.updateFaceRoi(&frame, &info), 0);
        ASSERT_EQ(mask_.calcSkinMask(nullptr, &outline_.outline, false), 0);
    }
    PointD frameDot(int k) const
    {
        const int32_t *p = outline_.points.data() + 2 * kDotPoints[k];
        return {double(p[0]), double(p[1])};
    }

    FacialMask mask_;
    int maskW_ = 0, maskH_ = 0;
    int originX_ = 0, originY_ = 0;
    HostOutline outline_;
    FaceRect rect_{};
};

// Slot 0 against the geometry, for faces whose left and top edges take every remainder of 8.
TEST_P(MaskAlignment, DotsLandOnTheirLandmarksInTheSmallMask)
{
    const Face f = GetParam();
    for (int shift = 0; shift < 8; ++shift) {
        warpFace(shift);
        const Image *s = mask_.slot(MASK_FACE_FROM_WARP);
        for (int k = 0; k < 3; ++k) {
            const PointD frame = frameDot(k);
            const PointD want{smallOf(frame.x, f.frameWidth, maskW_), smallOf(frame.y, f.frameHeight, maskH_)};
            const PointD got = darkCentre(s->data[0], s->stride[0], s->width, s->height, want,
                                          1.6 * kDotRadius * f.scale * maskW_ / f.frameWidth);
            // A fifth of a mask pixel (1.6 frame pixels at 8 to 1).
            EXPECT_NEAR(got.x, want.x, 0.2) << "shift " << shift << " dot " << k;
            EXPECT_NEAR(got.y, want.y, 0.2) << "shift " << shift << " dot " << k;
        }
    }
}

// Where a crop pixel goes when the crop is turned for the orientation code (n x n crop).
PointD turned(int code, PointD p, int n)
{
    switch (code) {
    case 1: return {p.y, n - 1 - p.x};
    case 2: return {n - 1 - p.y, p.x};
    case 3: return {n - 1 - p.x, n - 1 - p.y};
    default: return p;
    }
}

// The crop that the retouch blends, for the four orientation codes.
TEST_P(MaskAlignment, DotsLandOnTheirLandmarksInTheFaceCrop)
{
    const Face f = GetParam();
    constexpr int n = 256;
    for (int shift = 0; shift < 8; ++shift) {
        warpFace(shift);
        // The crop: a square around the template's face, of about the size the retouch cuts.
        const int left = originX_ + int(30 * f.scale), top = originY_ + int(40 * f.scale);
        const int side = int(std::lround(150 * f.scale));
        for (int code : {0, 1, 2, 3}) {
            Grey out(n, n, 1);
            ASSERT_TRUE(mask_.getFaceMask(code, left, top, side, side, &out.image, 0));
            for (int k = 0; k < 3; ++k) {
                const PointD frame = frameDot(k);
                const PointD upright{(frame.x - left + 0.5) * n / side - 0.5, (frame.y - top + 0.5) * n / side - 0.5};
                const PointD want = turned(code, upright, n);
                const PointD got =
                    darkCentre(out.pixels.data(), n, n, n, want, 1.6 * kDotRadius * f.scale * n / side);
                EXPECT_NEAR(got.x, want.x, 1.5) << "shift " << shift << " code " << code << " dot " << k;
                EXPECT_NEAR(got.y, want.y, 1.5) << "shift " << shift << " code " << code << " dot " << k;
            }
        }
    }
}

// Frames whose sides go 8 to 1 onto the mask, and two that do not (720 / 96, 528 / 80 and
// 1080 / 144): faces of 150 to 260 frame pixels, crops of 1 to 1.7 crop pixels per frame pixel.
INSTANTIATE_TEST_SUITE_P(Faces, MaskAlignment,
                         ::testing::Values(Face{512, 512, 1.2}, Face{720, 528, 1.0}, Face{1920, 1080, 1.6}));

// The resize that makes the working images puts small pixel c at frame position
// (c + 0.5) * frame / small - 0.5, which is where the masks place it: a frame whose luma is
// a third of its column (or row) gives, in every small pixel away from the border, a third of
// that position.
TEST(MaskGrid, IsWhereTheFrameResizePutsItsPixels)
{
    const int fw = 720, fh = 528, sw = 96, sh = 80;
    for (bool alongRows : {false, true}) {
        Image *frame = createImage(fw, fh, fw, kZEImageFormat_NV21);
        Image *small = createImage(sw, sh, sw, kZEImageFormat_NV21);
        for (int y = 0; y < fh; ++y) {
            for (int x = 0; x < fw; ++x) {
                frame->data[0][y * fw + x] = uint8_t((alongRows ? y : x) / 3);
            }
        }
        ASSERT_EQ(resizeYuv420Ref(frame, small), 0);
        const int side = alongRows ? sh : sw, frameSide = alongRows ? fh : fw;
        for (int c = 1; c + 1 < side; ++c) {
            const int v = alongRows ? small->data[0][c * sw + 5] : small->data[0][5 * sw + c];
            // smallOf inverted: the frame position that small pixel c stands for.
            const double at = (c + 0.5) * frameSide / side - 0.5;
            ASSERT_NEAR(v, at / 3, 1.0) << (alongRows ? "row " : "column ") << c;
            ASSERT_NEAR(smallOf(at, frameSide, side), c, 1e-9);
        }
        releaseImage(frame);
        releaseImage(small);
    }
}

}  // namespace
