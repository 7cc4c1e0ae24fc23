// Outline warp: the template outline, the per-face warp and merge, and outlines the warp
// cannot use.
#include <gtest/gtest.h>

#include <limits>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/picture_dump.h"
#include "mask/grey_picture.h"
#include "mask/mask_warper.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

constexpr int32_t kMaskW = 240;
constexpr int32_t kMaskH = 144;
// A frame whose sides go exactly 8 to 1 onto the mask's.
constexpr int32_t kFrameW = 8 * kMaskW;
constexpr int32_t kFrameH = 8 * kMaskH;

struct DumpRecord : PictureDump {
    std::string name;
    const uint8_t *pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0, format = 0;
    void dump(const char *n, const uint8_t *p, int32_t w, int32_t h, int32_t s, int32_t f) override
    {
        name = n;
        pixels = p;
        width = w;
        height = h;
        stride = s;
        format = f;
    }
};

class WarperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogLevel(3);
        clearLog();
        warper_.init(nullptr, false, kFrameW, kFrameH);
        ASSERT_TRUE(warper_.reserveWarpBuffer(kMaskW * kMaskH));
    }
    void TearDown() override
    {
        warper_.release();
        setLogLevel(0);
    }
    Grey warp(const HostOutline &o, int32_t width = kMaskW, int32_t height = kMaskH)
    {
        Grey mask(width, height, 77);
        EXPECT_EQ(warper_.warpFaceMasks(&o.outline, nullptr, &mask.image), 0);
        return mask;
    }
    MaskWarper warper_;
};

TEST(MaskWarperInit, ChosenTemplateDumpAndTemplateOutline)
{
    for (bool bindi : {false, true}) {
        setLogLevel(3);
        clearLog();
        DumpRecord dump;
        MaskWarper w;
        w.init(&dump, bindi, kFrameW, kFrameH);
        const uint8_t *expected = bindi ? kBindiMask : kNormalMask;
        ASSERT_NE(w.modelMask(), nullptr);
        EXPECT_EQ(std::memcmp(w.modelMask()->data[0], expected, sizeof(kNormalMask)), 0);
        EXPECT_TRUE(logContains(kLogInfo, "glimra",
                                std::string("facialMask type = ") + (bindi ? "bindiMask" : "normalMask")));
        EXPECT_EQ(dump.name, "orgMask");
        EXPECT_EQ(dump.pixels, expected);
        EXPECT_EQ(dump.width, 200);
        EXPECT_EQ(dump.height, 280);
        EXPECT_EQ(dump.stride, 200);
        EXPECT_EQ(dump.format, 9);

        const int32_t *p = w.templatePoints();
        for (int i = 0; i < kLandmarkCount; ++i) {
            EXPECT_EQ(p[2 * i], kTemplateLandmarks[i][0]);
            EXPECT_EQ(p[2 * i + 1], kTemplateLandmarks[i][1]);
        }
        const int32_t corners[8] = {32, 32, 35, 199, 167, 197, 164, 29};
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(p[2 * kLandmarkCount + k], corners[k]) << k;
        }
        // The box's left edge leans by the face's tilt, about 0.0185 rad.
        EXPECT_NEAR(std::atan2(35.0 - 32.0, 199.0 - 32.0), 0.0185, 0.002);
        w.release();
        EXPECT_EQ(w.modelMask(), nullptr);
    }
    setLogLevel(0);
}

TEST(ComputeFaceBox, EyesLevelWithTheMouthGiveAnUprightBox)
{
    // Points 0..n-9 bound the box; eye centre straight above the mouth centre.
    std::vector<int32_t> pts;
    for (int i = 0; i < 12; ++i) {
        pts.push_back(i < 4 ? 10 + 10 * (i % 2) : 15);  // x 10..20 among the first four
        pts.push_back(i < 4 ? 40 + 20 * (i / 2) : 50);  // y 40..60
    }
    const int32_t centres[4] = {15, 45, 15, 58};
    int32_t c[8];
    computeFaceBox(pts.data(), 12, centres, 0.1f, 0.1f, 0.5f, 0.1f, c);
    // W 10, H 20: left 9, right 21, top 30, bottom 62 (±1 for the turn by a tiny angle).
    const int32_t expected[8] = {9, 30, 9, 62, 21, 62, 21, 30};
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(c[k], expected[k], 1) << k;
    }
}

TEST_F(WarperTest, NoFaceKeepsThePreviousMask)
{
    HostOutline o;
    o.addFace(50, 20);
    Grey mask = warp(o);
    const std::vector<uint8_t> before = mask.pixels;
    HostOutline none;
    none.refresh();
    none.outline.ppOutlines = o.points.data();
    clearLog();
    EXPECT_EQ(warper_.warpFaceMasks(&none.outline, nullptr, &mask.image), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(faceOutline->i32FacesNum != 0)failed"));
    EXPECT_EQ(mask.pixels, before);
}

TEST_F(WarperTest, UncoveredBoxPixelsHold180AndOutsideIsZero)
{
    HostOutline o;
    o.addFace(50, 20);
    const Grey mask = warp(o);
    const Box box = nonZeroBox(mask);
    const int x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
    // The box is that of the face's landmarks and corners: about 67 x 84 at (66, 36).
    EXPECT_NEAR(x1 - x0 + 1, 68, 3);
    EXPECT_NEAR(y1 - y0 + 1, 85, 3);
    int bottom180 = 0;
    for (int x = x0; x <= x1; ++x) {
        bottom180 += mask.at(x, y1) == kWarpFill;
    }
    EXPECT_GT(bottom180, (x1 - x0) / 2);  // the bottom triangles never draw their last row
    // Inside: the cheeks of the template (about 252); the eyes low.
    EXPECT_GE(mask.at(50 + 65 / 2, 20 + 128 / 2), 240);
    EXPECT_LE(mask.at(50 + 75 / 2, 20 + 101 / 2), 60);
}

TEST_F(WarperTest, OverlappingFacesTakeTheLargerValue)
{
    HostOutline a, b, both;
    a.addFace(40, 20);
    b.addFace(70, 30);
    both.addFace(40, 20);
    both.addFace(70, 30);
    const Grey ma = warp(a), mb = warp(b), mab = warp(both);
    int overlap = 0;
    for (int y = 0; y < kMaskH; ++y) {
        for (int x = 0; x < kMaskW; ++x) {
            ASSERT_EQ(mab.at(x, y), std::max(ma.at(x, y), mb.at(x, y))) << x << "," << y;
            overlap += ma.at(x, y) && mb.at(x, y) && ma.at(x, y) != mb.at(x, y);
        }
    }
    EXPECT_GT(overlap, 200);
}

TEST_F(WarperTest, SkinMaskIsLimitedInsideTheBoxOnly)
{
    HostOutline o;
    o.addFace(50, 20);
    const Grey face = warp(o);
    const Box box = nonZeroBox(face);
    Grey skin(kMaskW, kMaskH, 200);
    Grey mask(kMaskW, kMaskH);
    ASSERT_EQ(warper_.warpFaceMasks(&o.outline, &skin.image, &mask.image), 0);
    for (int y = 0; y < kMaskH; ++y) {
        for (int x = 0; x < kMaskW; ++x) {
            const uint8_t expected = box.contains(x, y) ? std::min<uint8_t>(200, face.at(x, y)) : 200;
            ASSERT_EQ(skin.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(WarperTest, BoxPastTheRightEdgeIsCutWithItsMessage)
{
    HostOutline o;
    o.addFace(200, 20);  // box from about 216 to 284
    // The same face on a mask wide enough for it: a frame as much wider.
    MaskWarper wider;
    wider.init(nullptr, false, 8 * 320, kFrameH);
    ASSERT_TRUE(wider.reserveWarpBuffer(320 * kMaskH));
    Grey wide(320, kMaskH, 77);
    ASSERT_EQ(wider.warpFaceMasks(&o.outline, nullptr, &wide.image), 0);
    wider.release();
    clearLog();
    const Grey mask = warp(o);
    bool logged = false;
    for (const LogLine &l : capturedLog()) {
        logged |= l.priority == kLogError && l.text.rfind("mask width(", 0) == 0 &&
                  l.text.find("fullMaskWidth(240)") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    for (int y = 0; y < kMaskH; ++y) {
        for (int x = 0; x < kMaskW; ++x) {
            ASSERT_EQ(mask.at(x, y), wide.at(x, y)) << x << "," << y;
        }
    }
}

// A close face whose box is taller than the mask: drawn in its whole box and cut at the mask's
// bottom by the merge, it gives the mask's rows of the same face on a taller mask. (A box cut
// to the mask's height would clamp the lower vertices to the mask's last row and bend the
// triangles that cross it.)
TEST_F(WarperTest, BoxTallerThanTheMaskIsDrawnWholeAndCutAtTheEdge)
{
    constexpr int32_t kShortH = 48, kTallH = 256;
    HostOutline o;
    o.addFace(60, 2);  // box from row 2 to about 140
    MaskWarper shortWarper, tallWarper;
    shortWarper.init(nullptr, false, kFrameW, 8 * kShortH);
    tallWarper.init(nullptr, false, kFrameW, 8 * kTallH);
    Grey shortMask(kMaskW, kShortH, 77), tallMask(kMaskW, kTallH, 77);
    ASSERT_EQ(shortWarper.warpFaceMasks(&o.outline, nullptr, &shortMask.image), 0);
    ASSERT_EQ(tallWarper.warpFaceMasks(&o.outline, nullptr, &tallMask.image), 0);
    EXPECT_GT(nonZeroBox(tallMask).y1, kShortH + 40);
    int differ = 0;
    for (int y = 0; y < kShortH; ++y) {
        for (int x = 0; x < kMaskW; ++x) {
            differ += shortMask.at(x, y) != tallMask.at(x, y);
        }
    }
    EXPECT_EQ(differ, 0);
    shortWarper.release();
    tallWarper.release();
}

TEST_F(WarperTest, ForeheadCornersAboveTheTopAreLeftOutOfTheBox)
{
    HostOutline o;
    o.addFace(50, -20);  // the box's top corners come out at negative rows
    const Grey mask = warp(o);
    // The box starts at the topmost landmark (template row 84, halved, less 20), and the
    // corners above are drawn on its first row.
    const Box box = nonZeroBox(mask);
    EXPECT_EQ(box.y0, 42 - 20);
    int topRow = 0;
    for (int x = 0; x < kMaskW; ++x) {
        topRow += mask.at(x, box.y0) != 0;
    }
    EXPECT_GT(topRow, 40);
    EXPECT_GE(mask.at(50 + 65 / 2, -20 + 128 / 2), 240);  // the cheek where it belongs
}

TEST_F(WarperTest, LandmarksKeepTheirPlaceBetweenMaskPixels)
{
    // 8 frame pixels are one mask pixel: the whole mask moves one column right and one row
    // down, byte for byte.
    HostOutline base, moved, half;
    base.addFace(50, 20, 1);
    moved.addFace(51, 21, 1);
    const Grey a = warp(base), b = warp(moved);
    int differ = 0;
    for (int y = 0; y + 1 < kMaskH; ++y) {
        for (int x = 0; x + 1 < kMaskW; ++x) {
            differ += b.at(x + 1, y + 1) != a.at(x, y);
        }
    }
    EXPECT_EQ(differ, 0);
    // 4 frame pixels are half a mask pixel: not rounded away to the same mask, nor to the
    // mask one pixel over.
    half.addFace(50, 20, 5);
    const Grey c = warp(half);
    int sameAsBase = 0, sameAsMoved = 0, inFace = 0;
    for (int y = 0; y + 1 < kMaskH; ++y) {
        for (int x = 0; x + 1 < kMaskW; ++x) {
            if (a.at(x, y) != 0) {
                ++inFace;
                sameAsBase += c.at(x, y) == a.at(x, y);
                sameAsMoved += c.at(x + 1, y + 1) == a.at(x, y);
            }
        }
    }
    EXPECT_LT(sameAsBase, inFace * 9 / 10);
    EXPECT_LT(sameAsMoved, inFace * 9 / 10);
}

TEST_F(WarperTest, UnusableOutlinesAreSkipped)
{
    HostOutline good;
    good.addFace(40, 20);
    const Grey alone = warp(good);

    // A face whose coordinates add up to 0 is not warped with another face's points.
    HostOutline zeroFirst;
    zeroFirst.addPoints(std::vector<int32_t>(2 * kLandmarkCount, 0));
    zeroFirst.addFace(40, 20);
    EXPECT_EQ(warp(zeroFirst).pixels, alone.pixels);

    // Nor with the points of an earlier frame.
    HostOutline zeroOnly;
    zeroOnly.addPoints(std::vector<int32_t>(2 * kLandmarkCount, -5));
    EXPECT_EQ(warp(zeroOnly).pixels, Grey(kMaskW, kMaskH, 0).pixels);

    // Another point count: nothing is warped (the mask is cleared).
    HostOutline other = good;
    other.outline.i32OutlineNumOneFace = 26;
    EXPECT_EQ(warp(other).pixels, Grey(kMaskW, kMaskH, 0).pixels);

    // A negative face count: nothing is read or warped (the size arithmetic must not overflow).
    for (int32_t count : {-1, std::numeric_limits<int32_t>::min()}) {
        HostOutline negative = good;
        negative.outline.i32FacesNum = count;
        EXPECT_EQ(warp(negative).pixels, Grey(kMaskW, kMaskH, 0).pixels) << count;
    }
}

TEST_F(WarperTest, OnlyTheFirstThreeFacesAreWarped)
{
    HostOutline three, five;
    for (int i = 0; i < 5; ++i) {
        if (i < 3) {
            three.addFace(10 + 45 * i, 10);
        }
        five.addFace(10 + 45 * i, 10);
    }
    EXPECT_EQ(warp(five).pixels, warp(three).pixels);
}

TEST_F(WarperTest, LandmarksFarOutsideTheFrameStayWithinTheMask)
{
    // Detector garbage: the box would span the int32 range (and width x height overflow); it
    // is cut to four masks each way.
    HostOutline sane;
    sane.addFace(40, 20);
    const Grey before = warp(sane);
    HostOutline o;
    std::vector<int32_t> face(2 * kLandmarkCount);
    for (int i = 0; i < kLandmarkCount; ++i) {
        face[2 * i] = (i % 3 == 0) ? INT_MAX : (i % 3 == 1 ? INT_MIN : 40);
        face[2 * i + 1] = (i % 2 == 0) ? INT_MAX - 7 : 100;
    }
    o.addPoints(face);
    warp(o);  // returns 0 and stays inside its buffers (ASan checks the accesses)
    EXPECT_LE(warper_.warpCapacity(), 16 * kMaskW * kMaskH);  // no more than 4 x 4 masks were allocated
    EXPECT_EQ(warp(sane).pixels, before.pixels);  // and the next frame is unaffected
}

TEST_F(WarperTest, ChecksInOrderWithTheirMessages)
{
    Grey mask(kMaskW, kMaskH);
    EXPECT_EQ(warper_.warpFaceMasks(nullptr, nullptr, &mask.image), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, checkfaceOutline != nullptrfailed"));
    HostOutline o;
    o.addFace(40, 20);
    FaceOutline f = o.outline;
    f.iConfidenceNumOneFace = 0;
    EXPECT_EQ(warper_.warpFaceMasks(&f, nullptr, &mask.image), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(faceOutline->iConfidenceNumOneFace != 0)failed"));
    f = o.outline;
    f.iPoseNumOneFace = 0;
    EXPECT_EQ(warper_.warpFaceMasks(&f, nullptr, &mask.image), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(faceOutline->iPoseNumOneFace != 0)failed"));
    EXPECT_EQ(warper_.warpFaceMasks(&o.outline, nullptr, nullptr), 3);
    EXPECT_TRUE(logContains(kLogError, "glimra", "Invalid param, check(faceMaskAll != nullptr)failed"));
    EXPECT_TRUE(logContains(kLogInfo, "glimra", "outline ptNum = 103, cfNum = 1, psNum = 3"));
}

}  // namespace
