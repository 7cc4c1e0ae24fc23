// The module on whole frames: several faces, faces cut by the frame's edges, the two threads,
// the chroma following the luma, and the faces it must leave alone.
#include <gtest/gtest.h>

#include "core/log.h"
#include "pool/worker_pool.h"
#include "shape_run.h"
#include "support/log_capture.h"

namespace zelto::test {
namespace {

ShapeLevels allAt100()
{
    ShapeLevels l;
    l.faceSlim = l.eyeEnlarge = l.noseSlim = l.chin = 100;
    return l;
}

double eyeGrowth(const Frame &before, const Frame &after, const std::vector<Pt> &face, int first)
{
    const Pt c = centreOf(face, first, first + 11);
    const float radius = 1.5f * dist(face[static_cast<size_t>(first)], face[static_cast<size_t>(first) + 6]);
    return darkBlob(after, c, radius).area / darkBlob(before, c, radius).area;
}

TEST(ShapeFaces, ThreeFacesAreEachWarped)
{
    const std::vector<std::vector<Pt>> faces = {faceLandmarks(1.5f, 0, 160, 200), faceLandmarks(1.5f, 30, 480, 260),
                                                faceLandmarks(1.5f, 270, 800, 200)};
    Frame before(960, 540);
    drawFaces(before, faces);
    const Frame after = warped(before, faces, allAt100());
    for (const auto &face : faces) {
        for (int first : {39, 51}) {
            const double growth = eyeGrowth(before, after, face, first);
            EXPECT_GE(growth, 1.3);
            EXPECT_LE(growth, 1.6);
        }
    }
}

// Overlapping faces are warped one after the other, each from the picture the one before left.
TEST(ShapeFaces, OverlappingFacesComposeTheirWarps)
{
    const std::vector<Pt> a = faceLandmarks(2.0f, 0, 260, 260), b = faceLandmarks(2.0f, 10, 420, 300);
    Frame before(720, 560);
    drawFaces(before, {a, b});
    const Frame both = warped(before, {a, b}, allAt100());
    const Frame first = warped(before, {a}, allAt100());
    const Frame second = warped(first, {b}, allAt100());
    EXPECT_EQ(both.y, second.y);
    EXPECT_EQ(both.uv, second.uv);
}

TEST(ShapeFaces, TwoThreadsGiveTheBytesOfOne)
{
    WorkerPool pool("shape-test");
    pool.start();
    const std::vector<std::vector<Pt>> faces = {faceLandmarks(2.5f, 20, 330, 300), faceLandmarks(1.0f, 180, 560, 120)};
    Frame before(640, 600);
    drawFaces(before, faces);
    const Frame one = warped(before, faces, allAt100());
    const Frame two = warped(before, faces, allAt100(), &pool);
    pool.stop();
    EXPECT_EQ(one.y, two.y);
    EXPECT_EQ(one.uv, two.uv);
    EXPECT_NE(one.y, before.y);
}

// Where the warped luma shows an eye, the chroma does too, and where it shows none, neither
// does the chroma: both planes move with one field.
TEST(ShapeFaces, TheChromaFollowsTheLuma)
{
    const std::vector<Pt> face = faceLandmarks(3.0f, 30, 400, 400);
    Frame before(800, 800);
    drawFaces(before, {face});
    ShapeLevels eyes;
    eyes.eyeEnlarge = 100;
    const Frame after = warped(before, {face}, eyes);
    int eyePixels = 0, eyeAgree = 0, otherPixels = 0, otherAgree = 0;
    for (int32_t cy = 0; cy < 400; ++cy) {
        for (int32_t cx = 0; cx < 400; ++cx) {
            const uint8_t a = after.luma(2 * cx, 2 * cy), b = after.luma(2 * cx + 1, 2 * cy + 1);
            const bool chromaEye = after.uv[static_cast<size_t>(cy) * 800 + 2 * cx] < 80;
            if (a < 40 && b < 40) {
                ++eyePixels;
                eyeAgree += chromaEye;
            } else if (a > 100 && b > 100) {
                ++otherPixels;
                otherAgree += !chromaEye;
            }
        }
    }
    ASSERT_GT(eyePixels, 500);
    // The chroma edge is blurred over twice the pixels.
    EXPECT_GT(eyeAgree, eyePixels * 95 / 100);
    EXPECT_GT(otherAgree, otherPixels - eyePixels / 20);
}

struct EdgeCase {
    const char *edge;
    float cx, cy;
};

class ShapeCutFaces : public ::testing::TestWithParam<EdgeCase> {};

// Half the face outside the frame: the module reads nothing outside the planes (the frames'
// planes are vectors of their exact sizes), leaves the frame unchanged far from the face, and
// still warps what is inside.
TEST_P(ShapeCutFaces, AFaceCutByTheEdgeStaysInsideTheFrame)
{
    const EdgeCase c = GetParam();
    const std::vector<Pt> face = faceLandmarks(2.0f, 15, c.cx, c.cy);
    Frame before(480, 400);
    drawFaces(before, {face});
    const Frame after = warped(before, {face}, allAt100());
    EXPECT_NE(after.y, before.y) << c.edge;
    const Pt mouth = centreOf(face, 75, 94);
    for (int32_t y = 0; y < 400; ++y) {
        for (int32_t x = 0; x < 480; ++x) {
            if (dist({static_cast<float>(x), static_cast<float>(y)}, mouth) > 330) {
                ASSERT_EQ(after.luma(x, y), before.luma(x, y)) << c.edge << " " << x << ", " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, ShapeCutFaces,
                         ::testing::Values(EdgeCase{"left", 10, 200}, EdgeCase{"right", 470, 200},
                                           EdgeCase{"top", 240, 10}, EdgeCase{"bottom", 240, 390},
                                           EdgeCase{"corner", 2, 398}));

TEST(ShapeFaces, UnusablePointsSkipTheFaceWithALogLine)
{
    setLogLevel(1);
    const std::vector<Pt> good = faceLandmarks(2.0f, 0, 330, 260);
    Frame before(640, 520);
    drawFaces(before, {good});
    // A face of zeros (no face), a face collapsed onto one point, and one far outside the frame.
    const std::vector<Pt> zeros(kLandmarkCount, Pt{0, 0});
    const std::vector<Pt> collapsed(kLandmarkCount, Pt{300, 200});
    const std::vector<Pt> far = faceLandmarks(2.0f, 0, 1e6f, 260);
    clearLog();
    const Frame after = warped(before, {zeros, collapsed, good}, allAt100());
    const Frame alone = warped(before, {good}, allAt100());
    EXPECT_EQ(after.y, alone.y);
    EXPECT_EQ(logCount("face shape: face 0 skipped, its points are unusable"), 1);
    EXPECT_EQ(logCount("face shape: face 1 skipped, its points are unusable"), 1);
    clearLog();
    const Frame untouched = warped(before, {far}, allAt100());
    EXPECT_EQ(untouched.y, before.y);
    EXPECT_EQ(logCount("face shape: face 0 skipped, its points are unusable"), 1);
    setLogLevel(0);
}

TEST(ShapeFaces, AnOutlineWithoutTheRightPointsIsRefused)
{
    setLogLevel(1);
    const std::vector<Pt> face = faceLandmarks(2.0f, 0, 330, 260);
    Frame frame(640, 520);
    drawFaces(frame, {face});
    const std::vector<uint8_t> original = frame.y;
    FaceShape shape;
    ASSERT_EQ(shape.init(640, 520, nullptr), 0);
    setLevels(shape, allAt100());
    std::vector<int32_t> points;
    FaceOutline outline = outlineOf({face}, points);
    outline.i32OutlineNumOneFace = 106;
    clearLog();
    EXPECT_EQ(shape.process(&frame.image, &outline), 3);
    EXPECT_EQ(logCount("face shape: outline of 1 faces with 106 points not warped"), 1);
    EXPECT_EQ(shape.process(&frame.image, nullptr), 3);
    Frame other(320, 260);
    outline.i32OutlineNumOneFace = kLandmarkCount;
    EXPECT_EQ(shape.process(&other.image, &outline), 3);  // not the size given at init
    EXPECT_EQ(frame.y, original);
    shape.uninit();
    EXPECT_EQ(shape.process(&frame.image, &outline), 6);
    setLogLevel(0);
}

}  // namespace
}  // namespace zelto::test
