// Face regions: enlargement, even edges inside the frame, orientation codes, three faces.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/log.h"
#include "mask/face_regions.h"
#include "mask/facial_mask.h"
#include "support/log_capture.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// Checks how a detected face rectangle grows into a region, how a roll in degrees becomes an
// orientation code, and how FacialMask stores both for several faces. The first two are plain
// functions run over tables of cases. The last test uses one mask throughout, and its steps build
// on each other because the stored regions carry over from call to call.
struct RegionCase {
    const char *what;
    FaceRect rect;
    float roll;
    FaceRect expected;
};

TEST(ExpandFaceRect, EnlargesAroundTheFaceWithEvenEdgesInsideTheFrame)
{
    // The upright face of 200 x 200 pixels grows by 44 and 45 pixels across and by 74 and 75 down,
    // to 756..1044 and 326..674. At a roll of 90 or -90 the larger growth moves to the horizontal,
    // giving 726..1074 and 356..644.
    const std::vector<RegionCase> cases = {
        {"upright", {800, 400, 999, 599}, 0, {756, 326, 1044, 674}},
        {"on its side", {800, 400, 999, 599}, 90, {726, 356, 1074, 644}},
        {"upside down", {800, 400, 999, 599}, 180, {756, 326, 1044, 674}},
        {"negative roll on its side", {800, 400, 999, 599}, -90, {726, 356, 1074, 644}},
        {"left edge", {10, 400, 209, 599}, 0, {0, 326, 254, 674}},
        {"right edge 1920 -> 1918", {1700, 400, 1899, 599}, 0, {1656, 326, 1918, 674}},
        {"odd sides", {801, 401, 1000, 600}, 0, {756, 326, 1046, 676}},
        {"shifted by three", {803, 403, 1002, 602}, 0, {758, 328, 1048, 678}},
        {"beyond the bottom", {800, 1000, 999, 1199}, 0, {756, 926, 1044, 1078}},
    };
    for (const RegionCase &c : cases) {
        FaceRect out{};
        expandFaceRect(1920, 1080, &c.rect, &out, 0.45f, 0.75f, c.roll);
        EXPECT_EQ(out.left, c.expected.left) << c.what;
        EXPECT_EQ(out.top, c.expected.top) << c.what;
        EXPECT_EQ(out.right, c.expected.right) << c.what;
        EXPECT_EQ(out.bottom, c.expected.bottom) << c.what;
    }
}

TEST(ExpandFaceRect, DetectorGarbageStaysInsideTheFrame)
{
    // The width of this rectangle, right minus left, does not fit in 32 bits.
    const FaceRect rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    FaceRect out{};
    expandFaceRect(1920, 1080, &rect, &out, 0.45f, 0.75f, 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    // 1918 is the largest even number below the last column, 1919; the bottom follows the same
    // rule with 1078.
    EXPECT_EQ(out.right, 1918);
    EXPECT_EQ(out.bottom, 1078);
}

TEST(ExpandFaceRect, ZeroFrameOrMissingRectangleIsLoggedAndWritesNothing)
{
    setLogLevel(3);
    clearLog();
    const FaceRect rect{1, 2, 3, 4};
    // The nines mark the output, so a write by either refused call would show.
    FaceRect out{9, 9, 9, 9};
    expandFaceRect(0, 1080, &rect, &out, 0.45f, 0.75f, 0);
    expandFaceRect(1920, 1080, nullptr, &out, 0.45f, 0.75f, 0);
    EXPECT_EQ(out.left, 9);
    EXPECT_EQ(out.bottom, 9);
    // C libraries print a null pointer differently, so either spelling counts, but the message
    // must appear exactly once.
    EXPECT_EQ(logCount("invalid param, fd addr = (nil), width = 1920, height = 1080") +
                  logCount("invalid param, fd addr = 0x0, width = 1920, height = 1080"),
              1);
    setLogLevel(0);
}

TEST(OrientationOfRoll, RangesFromMinus90To316)
{
    // The codes change just after 45, 135, 225 and 315 degrees. -90 gives the same code as 270,
    // and the values beyond a full turn, 400 and -400, give 0.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-90, 1}, {-1, 0}, {0, 0}, {45, 0}, {46, 2}, {90, 2}, {135, 2}, {136, 3}, {180, 3}, {225, 3},
        {226, 1}, {270, 1}, {315, 1}, {316, 0}, {359, 0}, {400, 0}, {-400, 0},
    };
    for (auto [roll, code] : cases) {
        EXPECT_EQ(orientationOfRoll(roll), code) << roll;
    }
}

TEST(UpdateFaceRoi, KeepsThreeFacesAndTheLastFrameWithFaces)
{
    setLogLevel(3);
    FacialMask mask;
    Image frame{};
    frame.width = 1920;
    frame.height = 1080;
    // Five equal rectangles, so any difference between the stored regions comes from the roll
    // alone.
    std::vector<FaceRect> rects(5, FaceRect{800, 400, 999, 599});
    std::vector<int32_t> rolls = {0, 90, 180, 270, 0};
    FaceInfo info{rects.data(), 5, 0, rolls.data()};
    EXPECT_EQ(mask.updateFaceRoi(&frame, &info), 0);
    FaceRoi roi;
    ASSERT_TRUE(mask.getFaceRoi(&roi));
    EXPECT_EQ(roi.faceNum, 3);
    EXPECT_EQ(roi.orientation[0], 0);
    EXPECT_EQ(roi.orientation[1], 2);
    EXPECT_EQ(roi.orientation[2], 3);
    // The second face has roll 90, so its region equals the "on its side" case above.
    EXPECT_EQ(roi.rects[1].left, 726);
    EXPECT_EQ(roi.rects[1].bottom, 644);

    clearLog();
    // A frame without faces still returns 0 and logs an error, but the three regions stay as they
    // were.
    info.faceNum = 0;
    EXPECT_EQ(mask.updateFaceRoi(&frame, &info), 0);
    EXPECT_TRUE(logContains(kLogError, "glimra", "no face avilable, faceNum = 0"));
    FaceRoi kept;
    mask.getFaceRoi(&kept);
    EXPECT_EQ(kept.faceNum, 3);
    EXPECT_EQ(kept.rects[1].left, 726);

    // Without a roll array every face counts as upright.
    info.faceNum = 1;
    info.pRolls = nullptr;
    EXPECT_EQ(mask.updateFaceRoi(&frame, &info), 0);
    mask.getFaceRoi(&kept);
    // A frame with a face replaces the stored regions, so the count falls from 3 to 1.
    EXPECT_EQ(kept.faceNum, 1);
    EXPECT_EQ(kept.orientation[0], 0);
    EXPECT_EQ(kept.rects[0].left, 756);

    EXPECT_EQ(mask.updateFaceRoi(nullptr, &info), 3);
    setLogLevel(0);
}

}  // namespace
