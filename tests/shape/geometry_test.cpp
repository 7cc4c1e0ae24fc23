// What the warp does to a synthetic face of known landmarks, measured on the pictures the
// module writes: the eyes' opening, the jaw's width at the mouth line, what stays in place,
// at every roll; and what must hold of the field itself: no fold, the same field for a turned
// or mirrored face, and a field that moves no more than the landmarks do.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "shape/shape_field.h"
#include "shape_run.h"

namespace zelto::test {
namespace {

constexpr float kScale = 3.0f;  // the jaw about 250 pixels wide at the mouth line

ShapeLevels only(int32_t ShapeLevels::*member, int32_t value)
{
    ShapeLevels l;
    l.*member = value;
    return l;
}

ShapeLevels allAt(int32_t value, int32_t chin)
{
    ShapeLevels l;
    l.faceSlim = l.eyeEnlarge = l.noseSlim = value;
    l.chin = chin;
    return l;
}

FaceWarps warpsOf(const std::vector<Pt> &face, const ShapeLevels &levels, int32_t w, int32_t h)
{
    FaceWarps warps;
    const std::vector<int32_t> p = toInts(face);
    EXPECT_TRUE(buildFaceWarps(p.data(), levels, w, h, &warps));
    return warps;
}

Pt shiftAt(const FaceWarps &warps, float x, float y)
{
    float sx, sy;
    backwardMap(warps, x, y, &sx, &sy);
    return {sx - x, sy - y};
}

// The largest shift the module can apply at (x, y): it interpolates the shifts of the four
// nodes (multiples of 8) around the pixel.
float renderedShiftBound(const FaceWarps &warps, float x, float y)
{
    float most = 0;
    for (float nx : {std::floor(x / 8) * 8, std::floor(x / 8) * 8 + 8}) {
        for (float ny : {std::floor(y / 8) * 8, std::floor(y / 8) * 8 + 8}) {
            const Pt s = shiftAt(warps, nx, ny);
            most = std::max(most, std::hypot(s.x, s.y));
        }
    }
    return most;
}

class Rolls : public ::testing::TestWithParam<float> {};

TEST_P(Rolls, EyeEnlargeGrowsTheOpeningAboutAStillCentre)
{
    const float roll = GetParam();
    const std::vector<Pt> face = faceLandmarks(kScale, roll, 400, 400);
    Frame before(800, 800);
    drawFaces(before, {face});
    const Frame after = warped(before, {face}, only(&ShapeLevels::eyeEnlarge, 100));
    for (int first : {39, 51}) {
        const Pt c = centreOf(face, first, first + 11);
        const float radius = 1.5f * dist(face[static_cast<size_t>(first)], face[static_cast<size_t>(first) + 6]);
        const Blob b0 = darkBlob(before, c, radius);
        const Blob b1 = darkBlob(after, c, radius);
        ASSERT_GT(b0.area, 100);
        EXPECT_GE(b1.area / b0.area, 1.3) << "eye " << first;
        EXPECT_LE(b1.area / b0.area, 1.6) << "eye " << first;
        EXPECT_LE(dist(b0.centre, b1.centre), 1.0f) << "eye " << first;
    }
}

TEST_P(Rolls, FaceSlimNarrowsTheJawAtTheMouthLineAndLeavesEyesAndNose)
{
    const float roll = GetParam();
    const std::vector<Pt> face = faceLandmarks(kScale, roll, 400, 400);
    Frame before(800, 800);
    drawFaces(before, {face});
    const ShapeLevels slim = only(&ShapeLevels::faceSlim, 100);
    const Frame after = warped(before, {face}, slim);
    const Pt eyes = centreOf(face, 39, 62);
    const Pt mouth = centreOf(face, 75, 94);
    const float axis = dist(eyes, mouth);
    const float vx = -(mouth.y - eyes.y) / axis, vy = (mouth.x - eyes.x) / axis;
    const double w0 = faceWidthAlong(before, mouth, vx, vy, 200);
    const double w1 = faceWidthAlong(after, mouth, vx, vy, 200);
    EXPECT_GE(1.0 - w1 / w0, 0.06) << w0 << " -> " << w1;
    EXPECT_LE(1.0 - w1 / w0, 0.10) << w0 << " -> " << w1;
    const FaceWarps warps = warpsOf(face, slim, 800, 800);
    for (int i = 39; i <= 74; ++i) {
        EXPECT_LE(renderedShiftBound(warps, face[static_cast<size_t>(i)].x, face[static_cast<size_t>(i)].y), 1.0f)
            << "point " << i;
    }
    for (int i : {95, 96, 97, 98, 99, 100, 102}) {
        EXPECT_LE(renderedShiftBound(warps, face[static_cast<size_t>(i)].x, face[static_cast<size_t>(i)].y), 1.0f)
            << "point " << i;
    }
    for (int first : {39, 51}) {
        const Pt c = centreOf(face, first, first + 11);
        EXPECT_LE(dist(darkBlob(before, c, 60).centre, darkBlob(after, c, 60).centre), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Shape, Rolls, ::testing::Values(0.0f, 30.0f, 90.0f, 180.0f, 270.0f));

// A face turned by a quarter, a half or three quarters about a whole pixel has exactly turned
// landmarks: its field is the upright face's field turned.
TEST(ShapeGeometry, TheFieldTurnsWithTheFace)
{
    for (float roll : {90.0f, 180.0f, 270.0f}) {
        const ShapeLevels levels = allAt(100, 100);
        const FaceWarps upright = warpsOf(faceLandmarks(kScale, 0, 400, 400), levels, 800, 800);
        const FaceWarps turned = warpsOf(faceLandmarks(kScale, roll, 400, 400), levels, 800, 800);
        const float a = roll * 3.14159265f / 180.0f;
        const float c = std::round(std::cos(a)), s = std::round(std::sin(a));
        for (float y = 150; y <= 650; y += 5) {
            for (float x = 150; x <= 650; x += 5) {
                const Pt d = shiftAt(upright, x, y);
                const float tx = 400 + (x - 400) * c - (y - 400) * s, ty = 400 + (x - 400) * s + (y - 400) * c;
                const Pt e = shiftAt(turned, tx, ty);
                ASSERT_NEAR(e.x, d.x * c - d.y * s, 1e-3f) << x << ", " << y;
                ASSERT_NEAR(e.y, d.x * s + d.y * c, 1e-3f) << x << ", " << y;
            }
        }
    }
}

// Every pixel and chroma pair farther than one node cell's diagonal from every disc of the
// face's warps keeps its bytes; inside, the frame changed.
TEST(ShapeGeometry, OnlyTheRegionOfInfluenceChanges)
{
    const std::vector<Pt> face = faceLandmarks(2.0f, 30, 320, 260);
    Frame before(640, 520);
    drawFaces(before, {face});
    const ShapeLevels levels = allAt(100, -100);
    const Frame after = warped(before, {face}, levels);
    const FaceWarps warps = warpsOf(face, levels, 640, 520);
    const auto away = [&](float x, float y) {
        for (int32_t k = 0; k < warps.count; ++k) {
            const LocalWarp &w = warps.warps[static_cast<size_t>(k)];
            if (std::hypot(x - w.cx, y - w.cy) <= w.r + 12) {
                return false;
            }
        }
        return true;
    };
    int changed = 0;
    for (int32_t y = 0; y < 520; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            if (away(static_cast<float>(x), static_cast<float>(y))) {
                ASSERT_EQ(after.y[i], before.y[i]) << x << ", " << y;
            }
            changed += after.y[i] != before.y[i];
        }
    }
    for (int32_t y = 0; y < 260; ++y) {
        for (int32_t x = 0; x < 640; x += 2) {
            const size_t i = static_cast<size_t>(y) * 640 + x;
            if (away(static_cast<float>(x), static_cast<float>(2 * y))) {
                ASSERT_EQ(after.uv[i], before.uv[i]);
                ASSERT_EQ(after.uv[i + 1], before.uv[i + 1]);
            }
        }
    }
    EXPECT_GT(changed, 1000);
}

// The smallest Jacobian determinant of the backward map over the face's region, by
// differences over `step` pixels (1: the designed field; 8: the field the nodes hold).
double smallestJacobian(const FaceWarps &warps, float step)
{
    double least = 1e9;
    const float x0 = std::floor(warps.minX / step) * step, y0 = std::floor(warps.minY / step) * step;
    for (float y = y0; y <= warps.maxY; y += step) {
        for (float x = x0; x <= warps.maxX; x += step) {
            float ax, ay, bx, by, cx, cy;
            backwardMap(warps, x, y, &ax, &ay);
            backwardMap(warps, x + step, y, &bx, &by);
            backwardMap(warps, x, y + step, &cx, &cy);
            const double det = ((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / (static_cast<double>(step) * step);
            least = std::min(least, det);
        }
    }
    return least;
}

TEST(ShapeGeometry, NoFoldAtAnyScaleRollOrChinDirection)
{
    for (float scale : {0.5f, 3.0f, 8.0f}) {
        for (float roll : {0.0f, 30.0f, 90.0f, 200.0f}) {
            for (int32_t chin : {-100, 100}) {
                const std::vector<Pt> face = faceLandmarks(scale, roll, 1000, 1000);
                const FaceWarps warps = warpsOf(face, allAt(100, chin), 2000, 2000);
                EXPECT_GT(smallestJacobian(warps, 1.0f), 0.2) << scale << " " << roll << " " << chin;
                EXPECT_GT(smallestJacobian(warps, 8.0f), 0.2) << scale << " " << roll << " " << chin;
            }
        }
    }
}

// The row form of the map skips the warps that cannot reach a node: it must give exactly the
// values of the map itself, also where the warps before a disc push points into it.
TEST(ShapeGeometry, TheRowMapGivesTheMapsValues)
{
    for (float scale : {0.5f, 3.0f, 8.0f}) {
        for (float roll : {0.0f, 30.0f, 200.0f}) {
            const std::vector<Pt> face = faceLandmarks(scale, roll, 1000, 1000);
            const FaceWarps warps = warpsOf(face, allAt(100, -100), 2000, 2000);
            const int32_t count = static_cast<int32_t>((warps.maxX - warps.minX) / 8) + 3;
            std::vector<float> sx(static_cast<size_t>(count)), sy(sx);
            for (float y = std::floor(warps.minY) - 8; y <= warps.maxY + 8; y += 8) {
                const float x0 = std::floor(warps.minX) - 8;
                backwardMapRow(warps, x0, 8, count, y, sx.data(), sy.data());
                for (int32_t i = 0; i < count; ++i) {
                    float ex, ey;
                    backwardMap(warps, x0 + 8.0f * static_cast<float>(i), y, &ex, &ey);
                    ASSERT_EQ(sx[static_cast<size_t>(i)], ex) << scale << " " << roll << " " << i << ", " << y;
                    ASSERT_EQ(sy[static_cast<size_t>(i)], ey) << scale << " " << roll << " " << i << ", " << y;
                }
            }
        }
    }
}

// A face and its mirror image about x = 400 (a node column), each in its own picture: the
// mirrored face's field is the mirrored field, and its picture the mirrored picture.
TEST(ShapeGeometry, AMirroredFaceGivesTheMirroredResult)
{
    const std::vector<Pt> face = faceLandmarks(kScale, 12, 380, 400);
    std::vector<Pt> mirrored = face;
    for (Pt &p : mirrored) {
        p.x = 800 - std::round(p.x);
        p.y = std::round(p.y);
    }
    const ShapeLevels levels = allAt(100, 60);
    const FaceWarps a = warpsOf(face, levels, 801, 800);
    const FaceWarps b = warpsOf(mirrored, levels, 801, 800);
    for (float y = 100; y <= 700; y += 3) {
        for (float x = 100; x <= 700; x += 3) {
            const Pt d = shiftAt(a, x, y);
            const Pt e = shiftAt(b, 800 - x, y);
            ASSERT_NEAR(e.x, -d.x, 1e-3f);
            ASSERT_NEAR(e.y, d.y, 1e-3f);
        }
    }
    Frame before(800, 800), beforeMirrored(800, 800);
    drawFaces(before, {face});
    for (int32_t y = 0; y < 800; ++y) {
        for (int32_t x = 1; x < 800; ++x) {
            beforeMirrored.luma(x, y) = before.luma(800 - x, y);
        }
    }
    const Frame after = warped(before, {face}, levels);
    const Frame afterMirrored = warped(beforeMirrored, {mirrored}, levels);
    int differ = 0;
    for (int32_t y = 0; y < 800; ++y) {
        for (int32_t x = 1; x < 800; ++x) {
            const int d = std::abs(afterMirrored.luma(x, y) - after.luma(800 - x, y));
            ASSERT_LE(d, 8) << x << ", " << y;
            differ += d > 1;
        }
    }
    // Only the rounding of a half sixteenth of a pixel may differ between the two.
    EXPECT_LT(differ, 200);
}

// The field's largest change between two frames stays within the landmarks' largest motion:
// jitter of up to 2 pixels per coordinate, and a face drifting and turning.
TEST(ShapeGeometry, TheFieldMovesNoMoreThanTheLandmarks)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> jitter(-2, 2);
    const ShapeLevels levels = allAt(100, 100);
    const std::vector<Pt> base = faceLandmarks(kScale, 20, 500, 500);
    std::vector<Pt> previous;
    for (int frame = 0; frame < 60; ++frame) {
        std::vector<Pt> face = frame < 30 ? base : faceLandmarks(kScale, 20 + 0.5f * frame, 480 + frame, 500);
        for (Pt &p : face) {
            p = {std::round(p.x) + (frame < 30 ? jitter(rng) : 0), std::round(p.y) + (frame < 30 ? jitter(rng) : 0)};
        }
        if (!previous.empty()) {
            float motion = 0;
            for (size_t i = 0; i < face.size(); ++i) {
                motion = std::max(motion, dist(face[i], previous[i]));
            }
            const FaceWarps a = warpsOf(previous, levels, 1000, 1000);
            const FaceWarps b = warpsOf(face, levels, 1000, 1000);
            float change = 0;
            for (float y = 0; y < 1000; y += 8) {
                for (float x = 0; x < 1000; x += 8) {
                    const Pt d = shiftAt(a, x, y), e = shiftAt(b, x, y);
                    change = std::max(change, dist(d, e));
                }
            }
            EXPECT_LE(change, motion) << "frame " << frame;
        }
        previous = face;
    }
}

}  // namespace
}  // namespace zelto::test
