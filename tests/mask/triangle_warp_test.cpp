// Triangle warp: the three span samplers against values worked out by hand from the sampling
// rules, the scan conversion's flat cases, the vector 8-pixel groups against their scalar
// reference, and a whole warp of the template onto its own landmarks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "mask/mask_data.h"
#include "mask/mask_grid.h"
#include "mask/mask_warper.h"
#include "mask/triangle_warp.h"

using namespace zelto;

namespace {

// A grey picture with its own pixels.
struct Grey {
    std::vector<uint8_t> pixels;
    Image image{};
    Grey(int32_t w, int32_t h, uint8_t fill) : pixels(size_t(w) * h, fill)
    {
        image.format = kZEImageFormat_GRAY;
        image.width = w;
        image.height = h;
        image.stride[0] = w;
        image.data[0] = pixels.data();
    }
    uint8_t &at(int x, int y) { return pixels[size_t(y) * image.width + x]; }
};

// Template p(x, y) = 10 x + y: bilinear sampling of it is 10 sx + sy exactly.
Grey rampTemplate()
{
    Grey t(16, 12, 0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            t.at(x, y) = uint8_t(10 * x + y);
        }
    }
    return t;
}

// Face triangle (0, 0), (64, 0), (0, 64): w1 = x / 64, w2 = y / 64 exactly in binary.
constexpr TriangleWeights kUnitWeights{1.0f / 64, 0, 0, 0, 1.0f / 64, 0};

// Template triangle that maps a face pixel (x, y) to (x + dx, y + dy).
void shifted(float dx, float dy, PointF tri[3])
{
    tri[0] = {dx, dy};
    tri[1] = {64 + dx, dy};
    tri[2] = {dx, 64 + dy};
}

constexpr uint8_t kUntouched = 7;

class SpanTest : public ::testing::TestWithParam<bool> {
protected:
    // Both the vector and the scalar sampler must give what the rules give.
    void fill(int32_t row, int32_t x0, int32_t x1, const PointF tri[3])
    {
        (GetParam() ? fillSpan : fillSpanRef)(row, x0, x1, kUnitWeights, tri, &templ_.image, &out_.image);
    }
    Grey templ_ = rampTemplate();
    Grey out_{40, 12, kUntouched};
};

TEST_P(SpanTest, ShortSpanSkipsPositionsOutsideTheTemplate)
{
    PointF tri[3];
    shifted(-4.75f, 0.25f, tri);  // columns 3, 4 fall at -1.75, -0.75
    fill(2, 3, 4, tri);
    EXPECT_EQ(out_.at(3, 2), kUntouched);
    EXPECT_EQ(out_.at(4, 2), kUntouched);
    fill(2, 5, 7, tri);  // 0.25, 1.25, 2.25: 10 sx + sy = 2.5 + 2.25 -> 4, 14, 24
    EXPECT_EQ(out_.at(5, 2), 4);
    EXPECT_EQ(out_.at(6, 2), 14);
    EXPECT_EQ(out_.at(7, 2), 24);
}

TEST_P(SpanTest, ShortSpanOnTheLastTemplateRowCopiesThePixel)
{
    PointF tri[3];
    shifted(-0.5f, 11.0f - 3.0f, tri);  // row 3 falls exactly on template row 11
    fill(3, 2, 3, tri);                  // sx 1.5, 2.5: no interpolation along the row
    EXPECT_EQ(out_.at(2, 3), 10 * 1 + 11);
    EXPECT_EQ(out_.at(3, 3), 10 * 2 + 11);
}

TEST_P(SpanTest, MediumSpanSamplesAtThePixelClampedIntoTheTemplate)
{
    PointF tri[3];
    shifted(-4.75f, 0.25f, tri);
    fill(1, 2, 8, tri);  // sx = x - 4.75, sy = 1.25, as the short and long spans sample
    // Columns 2 to 4 fall left of the template: clamped to column 0, value trunc(1.25).
    EXPECT_EQ(out_.at(2, 1), 1);
    EXPECT_EQ(out_.at(4, 1), 1);
    EXPECT_EQ(out_.at(5, 1), 3);   // sx 0.25: 2.5 + 1.25
    EXPECT_EQ(out_.at(6, 1), 13);  // sx 1.25: 12.5 + 1.25
    EXPECT_EQ(out_.at(8, 1), 33);  // sx 3.25: 32.5 + 1.25
    EXPECT_EQ(out_.at(1, 1), kUntouched);
    EXPECT_EQ(out_.at(9, 1), kUntouched);
}

TEST_P(SpanTest, MediumSpanEndPixelsOutsideTheTriangleAreNotWritten)
{
    PointF tri[3];
    shifted(0.25f, 0.25f, tri);
    // A triangle whose left edge lies at x = 3 (w1 = (x - 3) / 64); the span starts left of it.
    const TriangleWeights w{1.0f / 64, 0, -3.0f / 64, 0, 1.0f / 64, 0};
    (GetParam() ? fillSpan : fillSpanRef)(2, 1, 8, w, tri, &templ_.image, &out_.image);
    EXPECT_EQ(out_.at(1, 2), kUntouched);  // x 1: w1 < 0
    EXPECT_NE(out_.at(2, 2), kUntouched);  // middle pixels are not tested
    EXPECT_NE(out_.at(8, 2), kUntouched);
}

TEST_P(SpanTest, LongSpanClampsItsFirstPixelAndRunsGroupsOfEight)
{
    PointF tri[3];
    shifted(-4.75f, 0.25f, tri);
    fill(2, 3, 22, tri);  // 20 pixels
    // First pixel at sx -1.75, clamped to 0; sy 2.25: the basic rule gives trunc(2.25).
    EXPECT_EQ(out_.at(3, 2), 2);
    // Groups from column 4 while a group starts at or before 14: columns 4 to 19. Fixed point:
    // fractions 0.25 -> weight 32 of 128; (p (96) + q (32)) >> 7 along the row, then between
    // rows, gives 10 ix + y + 2 (the float value 10 ix + y + 2.75 truncates to the same).
    EXPECT_EQ(out_.at(4, 2), 4);     // sx -0.75: integer part -1 clamped to 0, fraction 0.25 kept
    EXPECT_EQ(out_.at(5, 2), 4);     // sx 0.25
    EXPECT_EQ(out_.at(18, 2), 134);  // sx 13.25
    EXPECT_EQ(out_.at(19, 2), 144);  // sx 14.25 is past column 14, the last pair's left: 14
    // The pixels after the last group follow the same fixed-point rule (ix 15, 16 -> 14).
    EXPECT_EQ(out_.at(20, 2), 144);
    EXPECT_EQ(out_.at(21, 2), 144);
    // The last pixel, inside the triangle, is clamped into the template by the basic rule:
    // sx 17.25 -> 15, the last column copied.
    EXPECT_EQ(out_.at(22, 2), 10 * 15 + 2);
    EXPECT_EQ(out_.at(2, 2), kUntouched);
    EXPECT_EQ(out_.at(23, 2), kUntouched);
}

INSTANTIATE_TEST_SUITE_P(VectorAndScalar, SpanTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "vector" : "scalar"; });

TEST(SampleGroups, VectorMatchesScalarByteForByte)
{
    std::mt19937 rng(5);
    Grey t(kTemplateWidth, kTemplateHeight, 0);
    for (auto &p : t.pixels) {
        p = uint8_t(rng());
    }
    std::uniform_int_distribution<int32_t> pos(-40 * 4096, 240 * 4096);
    std::uniform_int_distribution<int32_t> step(-6 * 4096, 6 * 4096);
    std::uniform_int_distribution<int32_t> groups(1, 12);
    for (int n = 0; n < 2000; ++n) {
        const int32_t g = groups(rng);
        const int32_t px = pos(rng), py = pos(rng), dx = step(rng), dy = step(rng);
        std::vector<uint8_t> vec(size_t(g) * 8, 1), ref(size_t(g) * 8, 2);
        sampleGroups8(vec.data(), g, px, py, dx, dy, &t.image);
        sampleGroups8Ref(ref.data(), g, px, py, dx, dy, &t.image);
        ASSERT_EQ(vec, ref) << "px " << px << " py " << py << " dx " << dx << " dy " << dy;
    }
}

TEST(FillSpan, VectorMatchesScalarOnRandomTrianglesAndSpans)
{
    std::mt19937 rng(11);
    Grey t(kTemplateWidth, kTemplateHeight, 0);
    for (auto &p : t.pixels) {
        p = uint8_t(rng());
    }
    std::uniform_real_distribution<float> coord(-20.0f, 220.0f);
    std::uniform_int_distribution<int32_t> start(0, 20), length(0, 60), row(0, 9);
    for (int n = 0; n < 3000; ++n) {
        PointF face[3], tri[3];
        for (int k = 0; k < 3; ++k) {
            face[k] = {coord(rng) * 0.4f, coord(rng) * 0.05f};
            tri[k] = {coord(rng), coord(rng) * 1.3f};
        }
        const float den = face[0].y * face[1].x - face[2].y * face[1].x + face[2].y * face[0].x -
                          face[1].y * face[0].x + face[1].y * face[2].x - face[0].y * face[2].x;
        if (std::fabs(den) < 1e-3f) {
            continue;
        }
        const TriangleWeights w{(face[0].y - face[2].y) / den, (face[2].x - face[0].x) / den,
                                (face[0].x * face[2].y - face[2].x * face[0].y) / den, (face[1].y - face[0].y) / den,
                                (face[0].x - face[1].x) / den, (face[1].x * face[0].y - face[0].x * face[1].y) / den};
        Grey vec(90, 10, kUntouched), ref(90, 10, kUntouched);
        const int32_t x0 = start(rng), x1 = x0 + length(rng), y = row(rng);
        fillSpan(y, x0, x1, w, tri, &t.image, &vec.image);
        fillSpanRef(y, x0, x1, w, tri, &t.image, &ref.image);
        ASSERT_EQ(vec.pixels, ref.pixels) << "span " << x0 << ".." << x1 << " row " << y;
    }
}

// Rows and columns of out that hold something other than the fill.
struct Written {
    int rowMin = 1 << 30, rowMax = -1, colMin = 1 << 30, colMax = -1;
};

Written writtenOf(Grey &out)
{
    Written w;
    for (int y = 0; y < out.image.height; ++y) {
        for (int x = 0; x < out.image.width; ++x) {
            if (out.at(x, y) != kUntouched) {
                w.rowMin = std::min(w.rowMin, y);
                w.rowMax = std::max(w.rowMax, y);
                w.colMin = std::min(w.colMin, x);
                w.colMax = std::max(w.colMax, x);
            }
        }
    }
    return w;
}

TEST(ScanConversion, TriangleOnOneRowDrawsThatRowBetweenItsOuterVertices)
{
    Grey t(32, 16, 200);
    Grey out(24, 8, kUntouched);
    const PointF face[3] = {{2.0f, 5.0f}, {10.0f, 5.3f}, {20.0f, 4.8f}};
    warpTriangle(face, face, &t.image, &out.image);
    const Written w = writtenOf(out);
    EXPECT_EQ(w.rowMin, 5);
    EXPECT_EQ(w.rowMax, 5);
    EXPECT_GE(w.colMin, 2);
    EXPECT_LE(w.colMax, 20);
    for (int x = 3; x <= 19; ++x) {  // the spans' inner pixels carry no triangle test
        EXPECT_EQ(out.at(x, 5), 200) << x;
    }
}

TEST(ScanConversion, FlatBottomDrawsOnlyTheRowsAboveIt)
{
    Grey t(32, 16, 200);
    Grey out(24, 10, kUntouched);
    const PointF face[3] = {{10.0f, 1.0f}, {3.0f, 6.0f}, {17.0f, 6.0f}};
    warpTriangle(face, face, &t.image, &out.image);
    const Written w = writtenOf(out);
    EXPECT_EQ(w.rowMin, 1);
    EXPECT_EQ(w.rowMax, 5);
    EXPECT_EQ(out.at(10, 5), 200);
}

TEST(ScanConversion, VerticesOutsideTheBoxAreDrawnAtItsEdges)
{
    // A flat top at row 0 that reaches past both sides: every span stays inside out.
    Grey t(64, 64, 200);
    Grey out(12, 9, kUntouched);
    const PointF face[3] = {{-5.0f, -3.0f}, {30.0f, -1.0f}, {6.0f, 20.0f}};
    const PointF tmpl[3] = {{1, 1}, {40, 1}, {20, 40}};
    warpTriangle(face, tmpl, &t.image, &out.image);
    const Written w = writtenOf(out);
    EXPECT_EQ(w.rowMin, 0);
    EXPECT_EQ(w.rowMax, 7);  // the bottom vertex's own row (8) is not drawn
    EXPECT_EQ(w.colMin, 0);
    EXPECT_EQ(w.colMax, 11);
}

TEST(ScanConversion, DegenerateTriangleDrawsNothing)
{
    Grey t(32, 16, 200);
    Grey out(24, 10, kUntouched);
    const PointF face[3] = {{1.0f, 1.0f}, {5.0f, 5.0f}, {9.0f, 9.0f}};
    warpTriangle(face, face, &t.image, &out.image);
    EXPECT_EQ(writtenOf(out).rowMax, -1);
}

TEST(TriangleWarp, TemplateOntoItsOwnLandmarksGivesTheTemplateBack)
{
    MaskWarper warper;
    warper.init(nullptr, false, 8 * kTemplateWidth, 8 * kTemplateHeight);
    Grey out(kTemplateWidth, kTemplateHeight, kUntouched);
    std::vector<int32_t> facePoints(warper.templatePoints(), warper.templatePoints() + 2 * kOutlinePointCount);
    for (int32_t &v : facePoints) {
        v *= kPointOne;  // the face's points are in fixed point
    }
    warpTriangles(warper.templatePoints(), facePoints.data(), kMaskTriangles, kTriangleCount, warper.modelMask(),
                  &out.image);
    long covered = 0, close = 0;
    double diff = 0;
    for (int y = 0; y < kTemplateHeight; ++y) {
        for (int x = 0; x < kTemplateWidth; ++x) {
            if (out.at(x, y) == kUntouched) {
                continue;
            }
            const int d = std::abs(int(out.at(x, y)) - kNormalMask[y * kTemplateWidth + x]);
            ++covered;
            close += d <= 8;
            diff += d;
        }
    }
    // The box of the four corners, about 133 x 167 pixels, is covered, and every span samples
    // the template where it lies: all but rounding and the 7-bit weights of the long spans
    // gives the template back (half a pixel off on some rows, the mean difference would be
    // about 1.6 and a tenth of the pixels more than 8 off).
    EXPECT_GT(covered, 125 * 160);
    EXPECT_LT(diff / covered, 0.3);
    EXPECT_GT(double(close) / covered, 0.99);
    warper.release();
}

}  // namespace
