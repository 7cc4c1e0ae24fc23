// Integral image and box mean: hand-computed tables and means, one rounding rule in every
// column, constant planes, and the vector path against the scalar reference.
#include <gtest/gtest.h>

#include "image/integral.h"
#include "image_resize/pictures.h"

using namespace zelto;
using namespace zelto::test;

namespace {

// An int32 integral buffer of (w + 1) x (h + 1) entries inside guard zones.
struct GuardedIntegral {
    GuardedBuffer bytes;
    GuardedIntegral(int w, int h) : bytes(4 * static_cast<size_t>(w + 1) * (h + 1)) {}
    int32_t *data() { return reinterpret_cast<int32_t *>(bytes.data()); }
    size_t size() const { return bytes.size() / 4; }
};

TEST(BuildIntegral, SumsEverythingAboveAndLeft)
{
    // 1 2 3
    // 4 5 6
    const uint8_t src[] = {1, 2, 3, 4, 5, 6};
    GuardedIntegral integral(3, 2);
    integral.bytes.fill(0xEE);
    EXPECT_EQ(buildIntegral(src, 3, 2, integral.data(), 4), 0);
    const std::vector<int32_t> expected = {0, 0, 0, 0, 0, 1, 3, 6, 0, 5, 12, 21};
    EXPECT_EQ(std::vector<int32_t>(integral.data(), integral.data() + 12), expected);
    EXPECT_TRUE(integral.bytes.guardsIntact());
}

TEST(BuildIntegral, EmptySidesClearOnlyTheFirstRowAndColumn)
{
    const uint8_t src[4] = {9, 9, 9, 9};
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{0, 3}, Case{4, 0}, Case{0, 0}}) {
        GuardedIntegral integral(c.w, c.h);
        integral.bytes.fill(0xEE);
        EXPECT_EQ(buildIntegral(src, c.w, c.h, integral.data(), c.w + 1), 0);
        EXPECT_EQ(std::vector<int32_t>(integral.data(), integral.data() + integral.size()),
                  std::vector<int32_t>(integral.size(), 0));
        EXPECT_TRUE(integral.bytes.guardsIntact()) << c.w << "x" << c.h;
    }
    GuardedBuffer untouched(16);
    untouched.fill(0xEE);
    EXPECT_EQ(buildIntegral(src, -2, 3, reinterpret_cast<int32_t *>(untouched.data()), -1), 0);
    EXPECT_EQ(buildIntegral(src, 2, -1, reinterpret_cast<int32_t *>(untouched.data()), 3), 0);
    EXPECT_EQ(std::vector<uint8_t>(untouched.data(), untouched.data() + 16), std::vector<uint8_t>(16, 0xEE));
}

// Box mean of a plane through its integral image, into a guarded destination.
std::vector<uint8_t> meanOf(const std::vector<uint8_t> &plane, int w, int h, int radius)
{
    GuardedIntegral integral(w, h);
    buildIntegral(plane.data(), w, h, integral.data(), w + 1);
    GuardedBuffer dst(static_cast<size_t>(w) * h);
    dst.fill(0xEE);
    EXPECT_EQ(boxMean(dst.data(), w, h, radius, integral.data()), 0);
    EXPECT_TRUE(dst.guardsIntact() && integral.bytes.guardsIntact());
    return {dst.data(), dst.data() + dst.size()};
}

TEST(BoxMean, RoundsHalfUpInTheInteriorAndAtTheBorders)
{
    // W = 16, r = 1: columns 1..12 go through the vector groups (m = 3), the others through
    // integer division. A single non-zero pixel v gives its 3 x 3 neighbourhood the sum v.
    struct Case {
        const char *what;
        int x, y, v;
        int expected;  // mean at (x, y)
    };
    const Case cases[] = {
        {"interior, sum 13", 5, 5, 13, 1},  {"interior, sum 14", 5, 5, 14, 2},
        {"border, sum 13", 14, 5, 13, 1},   {"border, sum 14", 14, 5, 14, 2},
        {"corner 2x2, sum 6", 0, 0, 6, 2},  {"corner 2x2, sum 5", 0, 0, 5, 1},
        {"edge row 3x2, sum 9", 5, 0, 9, 2}, {"edge row 3x2, sum 8", 5, 0, 8, 1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> plane(16 * 10, 0);
        plane[c.y * 16 + c.x] = static_cast<uint8_t>(c.v);
        const std::vector<uint8_t> mean = meanOf(plane, 16, 10, 1);
        EXPECT_EQ(mean[c.y * 16 + c.x], c.expected) << c.what;
    }
}

TEST(BoxMean, RoundingHoldsAtHighSumsForEveryRadius)
{
    // A plane of 200 with one pixel raised by n - n / 2 + k gives every full window around
    // it the sum 201 n - n / 2 + k, the mean 200.5 + (k - 0.5) / n for odd n: k = 0 is the
    // first sum that rounds up to 201, k = -1 the last that rounds down. One raised pixel
    // sits at column 15 (vector groups), one at the last column whose window is full
    // (integer division).
    const int w = 40, h = 20, y = 10;
    struct Case {
        int k, interior, border;
    };
    for (const Case c : {Case{0, 201, 201}, Case{1, 201, 201}, Case{-1, 200, 200}}) {
        for (int r = 1; r <= 4; ++r) {
            const int n = (2 * r + 1) * (2 * r + 1);
            const int border = w - r - 1;
            std::vector<uint8_t> plane(w * h, 200);
            plane[y * w + 15] = static_cast<uint8_t>(200 + n - n / 2 + c.k);
            plane[y * w + border] = static_cast<uint8_t>(200 + n - n / 2 + c.k);
            const std::vector<uint8_t> mean = meanOf(plane, w, h, r);
            SCOPED_TRACE(testing::Message() << "r " << r << " k " << c.k);
            EXPECT_EQ(mean[y * w + 15], c.interior);
            EXPECT_EQ(mean[(y + r) * w + 15 - r], c.interior);
            EXPECT_EQ(mean[y * w + border], c.border);
            EXPECT_EQ(mean[(y - r) * w + border], c.border);
        }
    }
}

TEST(BoxMean, EveryColumnOfARowRoundsAlike)
{
    // One row with 5 at every ninth column: each full 9-wide window (r = 4) holds one 5, the
    // mean 5 / 9 = 0.56 rounds to 1, in the vector groups (columns 4..23 for W = 32) as in
    // the integer columns; the clipped windows at both ends hold one 5 in at most 8 pixels.
    for (int w : {32, 12}) {
        std::vector<uint8_t> row(w, 0);
        for (int x = 0; x < w; x += 9) {
            row[x] = 5;
        }
        EXPECT_EQ(meanOf(row, w, 1, 4), std::vector<uint8_t>(w, 1)) << "W " << w;
    }
}

TEST(BoxMean, ConstantPlanesStayConstant)
{
    struct Case {
        int w, h, v;
    };
    for (const Case c : {Case{5, 3, 0}, Case{32, 9, 255}, Case{33, 17, 1}, Case{256, 256, 128}, Case{17, 1, 77}}) {
        for (int radius = 1; radius <= 4 && radius < c.w; ++radius) {
            const std::vector<uint8_t> plane(static_cast<size_t>(c.w) * c.h, static_cast<uint8_t>(c.v));
            EXPECT_EQ(meanOf(plane, c.w, c.h, radius), plane) << c.w << "x" << c.h << " r " << radius;
        }
    }
}

TEST(BoxMean, EmptyPlanesAndNegativeRadiiWriteNothing)
{
    const int32_t integral[36] = {};
    GuardedBuffer dst(25);
    dst.fill(0xEE);
    struct Case {
        int w, h, radius;
    };
    for (const Case c : {Case{0, 5, 1}, Case{5, 0, 1}, Case{-5, 5, 1}, Case{5, 5, -1}}) {
        EXPECT_EQ(boxMean(dst.data(), c.w, c.h, c.radius, integral), 0);
    }
    EXPECT_EQ(std::vector<uint8_t>(dst.data(), dst.data() + 25), std::vector<uint8_t>(25, 0xEE));
    EXPECT_TRUE(dst.guardsIntact());
}

TEST(IntegralAndBoxMean, VectorPathsMatchTheReference)
{
    std::mt19937 rng(77);
    struct Size {
        int w, h;
    };
    // Face-crop planes, sides around multiples of 4, 8 and 16, single rows and columns.
    const Size sizes[] = {{256, 256}, {192, 192}, {1, 1},  {2, 7},   {5, 1},  {9, 9},   {12, 3},
                          {13, 13},   {16, 16},   {17, 5}, {31, 33}, {32, 1}, {64, 40}, {100, 3}};
    for (const Size s : sizes) {
        std::vector<uint8_t> plane(static_cast<size_t>(s.w) * s.h);
        for (uint8_t &b : plane) {
            b = static_cast<uint8_t>(rng());
        }
        GuardedIntegral fast(s.w, s.h), ref(s.w, s.h);
        buildIntegral(plane.data(), s.w, s.h, fast.data(), s.w + 1);
        buildIntegralRef(plane.data(), s.w, s.h, ref.data(), s.w + 1);
        ASSERT_EQ(firstDifference(fast.bytes, ref.bytes), -1) << s.w << "x" << s.h;
        EXPECT_TRUE(fast.bytes.guardsIntact());
        for (int radius = 1; radius <= 4 && radius < s.w; ++radius) {
            GuardedBuffer fastMean(plane.size()), refMean(plane.size());
            boxMean(fastMean.data(), s.w, s.h, radius, ref.data());
            boxMeanRef(refMean.data(), s.w, s.h, radius, ref.data());
            EXPECT_EQ(firstDifference(fastMean, refMean), -1) << s.w << "x" << s.h << " r " << radius;
            EXPECT_TRUE(fastMean.guardsIntact());
        }
    }
}

}  // namespace
