// Detail weight and detail add-back: hand values, the symmetric rounding in every column, the
// chroma rows' weights, and the vector kernels against their scalar references byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "aiskin/detail_kernels.h"
#include "aiskin/detail_restore.h"
#include "aiskin_kernels/random_bytes.h"

namespace zelto {
namespace {

TEST(RawDetailWeight, HandValuesOnBothPaths)
{
    struct Case {
        int d, top, expected;
    } cases[] = {{0, 166, 166}, {1, 166, 134}, {2, 166, 102}, {3, 166, 70}, {4, 166, 38}, {5, 166, 6},
                 {6, 166, 0},   {7, 166, 0},   {8, 166, 0},   {16, 166, 0}, {100, 166, 0}, {255, 166, 0},
                 // The top caps the weight where the crop barely changed, and only there.
                 {0, 128, 128}, {1, 128, 128}, {2, 128, 102}, {0, 147, 147}, {1, 147, 134}, {6, 128, 0}};
    for (const Case &c : cases) {
        for (bool vector : {true, false}) {
            const uint8_t top = static_cast<uint8_t>(c.top);
            std::vector<uint8_t> before(32, 0), after(32, static_cast<uint8_t>(c.d)), out(32);
            (vector ? rawDetailWeight : rawDetailWeightRef)(before.data(), 32, after.data(), 32, out.data(), 32, 1, top);
            // Either order of the pair gives the same weight.
            EXPECT_EQ(out[0], c.expected) << "d " << c.d << " top " << c.top;
            EXPECT_EQ(out[31], c.expected) << "d " << c.d << " top " << c.top;
            (vector ? rawDetailWeight : rawDetailWeightRef)(after.data(), 32, before.data(), 32, out.data(), 32, 1, top);
            EXPECT_EQ(out[17], c.expected) << "d " << c.d << " top " << c.top;
        }
    }
}

TEST(RawDetailWeight, TopFollowsTheSoftenLevel)
{
    const std::pair<int, int> cases[] = {{-5, 128}, {0, 128}, {1, 129}, {15, 147}, {29, 164}, {30, 166}, {95, 166}, {150, 166}};
    for (auto [level, top] : cases) {
        EXPECT_EQ(detailWeightTop(level), top) << "level " << level;
    }
}

TEST(DetailKernels, VectorMatchesReference)
{
    std::mt19937 rng(11);
    for (int w : {8, 16, 24, 40, 72, 256}) {
        const int h = 5, strideA = w + 3, strideB = w + 16;
        auto before = randomBytes(strideA * h, rng), after = randomBytes(strideB * h, rng);
        // Mostly small differences, so that every weight value occurs.
        for (int i = 0; i < strideB * h; ++i) {
            if (i % 3 != 0) after[i] = static_cast<uint8_t>(before[i % (strideA * h)] + (i % 7) - 3);
        }
        for (uint8_t top : {128, 150, 166}) {
            std::vector<uint8_t> vec(w * h), ref(w * h);
            rawDetailWeight(before.data(), strideA, after.data(), strideB, vec.data(), w, h, top);
            rawDetailWeightRef(before.data(), strideA, after.data(), strideB, ref.data(), w, h, top);
            EXPECT_EQ(vec, ref) << "w " << w << " top " << int{top};
        }

        auto u = randomBytes(w, rng), l = randomBytes(w, rng), t = randomBytes(w, rng), o = randomBytes(w, rng);
        for (int x = 0; x < w; ++x) t[x] = static_cast<uint8_t>(t[x] % 167);
        auto oVec = o, oRef = o;
        addBackDetailRow(u.data(), l.data(), t.data(), oVec.data(), w);
        addBackDetailRowRef(u.data(), l.data(), t.data(), oRef.data(), w);
        EXPECT_EQ(oVec, oRef) << "w " << w;
    }
}

// Every weight 0..255 against every unretouched byte, for low-pass bytes at both ends and in
// the middle and random retouched bytes: rows of 256 (vector groups only) against the reference.
TEST(DetailKernels, AddBackVectorMatchesReferenceForEveryWeightAndByte)
{
    std::mt19937 rng(12);
    std::vector<uint8_t> u(256), l(256), t(256);
    for (int x = 0; x < 256; ++x) u[x] = static_cast<uint8_t>(x);
    for (int weight = 0; weight < 256; ++weight) {
        std::fill(t.begin(), t.end(), static_cast<uint8_t>(weight));
        for (int low : {0, 1, 127, 128, 254, 255}) {
            std::fill(l.begin(), l.end(), static_cast<uint8_t>(low));
            auto o = randomBytes(256, rng);
            auto oVec = o, oRef = o;
            addBackDetailRow(u.data(), l.data(), t.data(), oVec.data(), 256);
            addBackDetailRowRef(u.data(), l.data(), t.data(), oRef.data(), 256);
            ASSERT_EQ(oVec, oRef) << "weight " << weight << " low " << low;
        }
    }
}

// t (u - l) / 128 rounded half away from zero, the same in the vector groups (columns 0..63
// of a row of 72) and in the columns after them (64..71): detail of either sign comes back
// with the same size.
TEST(AddBackDetailRow, SymmetricRoundingInEveryColumnAndClamps)
{
    struct Case {
        int u, l, t, o, out;
    } cases[] = {
        {100, 101, 1, 50, 50},    // -1 / 128 -> 0
        {100, 101, 63, 50, 50},   // -63 / 128 = -0.49 -> 0
        {100, 101, 64, 50, 49},   // -0.5 -> -1
        {101, 100, 64, 50, 51},   // +0.5 -> +1
        {100, 101, 129, 50, 49},  // -1.008 -> -1
        {100, 101, 192, 50, 48},  // -1.5 -> -2
        {101, 100, 192, 50, 52},  // +1.5 -> +2
        {100, 0, 166, 0, 130},    // 16600 / 128 = 129.7 -> 130
        {0, 100, 166, 255, 125},  // -129.7 -> -130
        {255, 0, 166, 128, 255},  // +330.7, clamped
        {0, 255, 166, 128, 0},    // -330.7, clamped
        {77, 77, 166, 90, 90},    // no detail: unchanged at the largest weight
    };
    for (bool vector : {true, false}) {
        const auto run = vector ? addBackDetailRow : addBackDetailRowRef;
        for (const Case &c : cases) {
            std::vector<uint8_t> u(72, static_cast<uint8_t>(c.u)), l(72, static_cast<uint8_t>(c.l));
            std::vector<uint8_t> t(72, static_cast<uint8_t>(c.t)), o(72, static_cast<uint8_t>(c.o));
            run(u.data(), l.data(), t.data(), o.data(), 72);
            for (int x : {0, 10, 63, 64, 70, 71}) {
                EXPECT_EQ(o[x], c.out) << "u " << c.u << " l " << c.l << " t " << c.t << " column " << x
                                       << (vector ? "" : " (reference)");
            }
        }
    }
}

struct Yuv {
    int w, h, stride;
    std::vector<uint8_t> luma, chroma;
    Image image{};
    Yuv(int w_, int h_, int stride_, uint8_t value)
        : w(w_), h(h_), stride(stride_), luma(stride_ * h_, value), chroma(stride_ * h_ / 2, value)
    {
        image.format = kZEImageFormat_NV21;
        image.width = w;
        image.height = h;
        image.stride[0] = image.stride[1] = stride;
        image.data[0] = luma.data();
        image.data[1] = chroma.data();
    }
};

// Over a whole face region: luma with the weight of its own row, chroma row j with the
// weight of luma row 2j; nothing outside the W x H region changes.
TEST(AddBackDetail, ChromaRowsUseEvenLumaRowWeights)
{
    const int w = 24, h = 8;
    Yuv unretouched(w, h, 40, 120), out(w, h, 40, 60), low(w, h, w, 100);
    std::vector<uint8_t> weight(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) weight[y * w + x] = static_cast<uint8_t>(y * 16);
    addBackDetail(&unretouched.image, &out.image, &low.image, weight.data());
    for (int y = 0; y < h; ++y) {
        // 20 * t / 128 with t = 16 y: 2.5 y, halves rounded up (away from zero) in every column.
        EXPECT_EQ(out.luma[y * 40 + 3], 60 + (5 * y + 1) / 2) << y;
        EXPECT_EQ(out.luma[y * 40 + 20], 60 + (5 * y + 1) / 2) << y;
        EXPECT_EQ(out.luma[y * 40 + 30], 60) << "outside the region, row " << y;
    }
    for (int j = 0; j < h / 2; ++j) {
        // Weight 32 j: exactly 5 j.
        EXPECT_EQ(out.chroma[j * 40 + 7], 60 + 5 * j) << j;
        EXPECT_EQ(out.chroma[j * 40 + 23], 60 + 5 * j) << j;
        EXPECT_EQ(out.chroma[j * 40 + 24], 60) << "outside the region, chroma row " << j;
    }
}

// Hand values of the cap and every texture pair before x after against the reference, for
// the bases and tops of the levels and weights above and below the cap.
TEST(LimitDetailWeight, HandValuesAndEveryTexturePair)
{
    struct Case {
        int weight, before, after, base, top, expected;
    } cases[] = {
        {166, 0, 0, 128, 166, 128},  // flat crop: the base, no boost
        {166, 0, 0, 40, 166, 40},
        {166, 1, 1, 80, 166, 80},    // plain skin, texture kept: still the base
        {166, 3, 0, 128, 128, 32},   // texture taken out at level 0: 128 / 4
        {166, 1, 0, 80, 166, 40},    // 80 * 1 / 2, no boost at texture 1
        {166, 2, 2, 80, 166, 128},   // boost 48 at texture 2
        {166, 3, 1, 80, 166, 83},    // structure halved: (80 + boost 86, at most top - base) * 2 / 4
        {166, 9, 9, 40, 166, 166},   // structure kept: the top
        {100, 9, 9, 40, 166, 100},   // a weight below the cap stays
        {166, 2, 9, 128, 166, 166},  // texture added: never above the top
        {166, 255, 0, 128, 128, 0},  // 128 / 256 rounds toward zero
        {166, 254, 0, 40, 166, 0},   // structure taken out: the boost goes too, 166 / 255
    };
    for (bool vector : {true, false}) {
        for (const Case &c : cases) {
            std::vector<uint8_t> weight(40, static_cast<uint8_t>(c.weight));
            const std::vector<uint8_t> before(40, static_cast<uint8_t>(c.before)), after(40, static_cast<uint8_t>(c.after));
            (vector ? limitDetailWeight : limitDetailWeightRef)(weight.data(), before.data(), after.data(),
                                                                static_cast<uint8_t>(c.base), static_cast<uint8_t>(c.top),
                                                                40);
            for (int x : {0, 15, 16, 39}) {
                EXPECT_EQ(weight[x], c.expected) << "before " << c.before << " after " << c.after << " base " << c.base
                                                 << " column " << x << (vector ? "" : " (reference)");
            }
        }
    }
    std::mt19937 rng(13);
    std::vector<uint8_t> before(256), after(256);
    for (int x = 0; x < 256; ++x) after[x] = static_cast<uint8_t>(x);
    const std::pair<uint8_t, uint8_t> limits[] = {{128, 128}, {102, 166}, {40, 166}, {128, 166}, {0, 0}, {0, 166}};
    for (int b = 0; b < 256; ++b) {
        std::fill(before.begin(), before.end(), static_cast<uint8_t>(b));
        for (auto [base, top] : limits) {
            auto weight = randomBytes(256, rng);
            auto vec = weight, ref = weight;
            limitDetailWeight(vec.data(), before.data(), after.data(), base, top, 256);
            limitDetailWeightRef(ref.data(), before.data(), after.data(), base, top, 256);
            ASSERT_EQ(vec, ref) << "before " << b << " base " << int{base} << " top " << int{top};
        }
    }
}

// The cap's quotient s (after + 1) / (before + 1) at every pair it can meet: s = base + boost
// is every value up to 166 from texture 2 on (and up to 128 below, where there is no boost),
// reached with base min(t, 128) and top t; after and before run over all 256 x 256 textures.
// The weight 255 lets the cap through, so any quotient off by one shows.
TEST(LimitDetailWeight, QuotientExactAtEveryDividendAndDivisor)
{
    std::vector<uint8_t> before(256 * 256), after(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) {
        before[i] = static_cast<uint8_t>(i / 256);
        after[i] = static_cast<uint8_t>(i % 256);
    }
    for (int t = 0; t <= 166; ++t) {
        const uint8_t top = static_cast<uint8_t>(t), base = static_cast<uint8_t>(std::min(t, 128));
        std::vector<uint8_t> vec(before.size(), 255), ref(before.size(), 255);
        limitDetailWeight(vec.data(), before.data(), after.data(), base, top, 256 * 256);
        limitDetailWeightRef(ref.data(), before.data(), after.data(), base, top, 256 * 256);
        for (int i = 0; i < 256 * 256; ++i) {
            ASSERT_EQ(vec[i], ref[i]) << "before " << i / 256 << " after " << i % 256 << " top " << t;
        }
    }
}

// The base falls with the level on the share of the face the crop cannot hold: none for a face
// no wider than the crop, half at 1.25 n, all from 1.5 n.
TEST(DetailWeightBase, FallsWithTheLevelOnFacesWiderThanTheCrop)
{
    struct Case {
        int level, faceWidth, n, base;
    } cases[] = {{0, 600, 256, 128},  {30, 600, 256, 102}, {80, 600, 256, 58},  {95, 384, 256, 45},
                 {100, 384, 256, 40}, {150, 900, 256, 40}, {-5, 600, 256, 128}, {95, 256, 256, 128},
                 {95, 100, 256, 128}, {100, 320, 256, 84}, {100, 240, 192, 84}, {100, 288, 192, 40}};
    for (const Case &c : cases) {
        EXPECT_EQ(detailWeightBase(c.level, c.faceWidth, c.n), c.base)
            << "level " << c.level << " face " << c.faceWidth << " crop " << c.n;
        EXPECT_LE(detailWeightBase(c.level, c.faceWidth, c.n), detailWeightTop(c.level)) << "level " << c.level;
    }
}

TEST(AbsDifference, VectorMatchesReferenceAndHandValues)
{
    std::mt19937 rng(14);
    for (int count : {1, 16, 23, 72}) {
        const auto a = randomBytes(count, rng), b = randomBytes(count, rng);
        std::vector<uint8_t> vec(count), ref(count);
        absDifference(a.data(), b.data(), vec.data(), count);
        absDifferenceRef(a.data(), b.data(), ref.data(), count);
        EXPECT_EQ(vec, ref) << count;
        for (int x = 0; x < count; ++x) ASSERT_EQ(ref[x], std::abs(a[x] - b[x])) << x;
    }
}

// A flat crop left alone gets the base of the level, a change of 6 or more over the whole
// 9 x 9 window 0. Inside a crop of stripes of a face 48 wide (all of it beyond the crop's
// reach, base 102 at level 30): plain skin left alone (texture 1) the base; stripes of texture
// 3 only shifted by 1 keep the raw weight of the change, since structure earns the boost;
// flattened with a change of 2 (raw weight 102) the cap (102 + boost 64) / 4 = 41.
TEST(BuildDetailWeight, FlatPlainStructuredChangedAndFlattenedCrops)
{
    const int n = 32;
    Yuv before(n, n, n, 90), same(n, n, n, 90), changed(n, n, n, 96), far(n, n, n, 190);
    std::vector<uint8_t> scratch(3 * n * n), weight(n * n);
    std::vector<int32_t> integral((n + 1) * (n + 1));
    for (int level : {0, 30, 100}) {
        for (int faceWidth : {24, 48}) {
            buildDetailWeight(&before.image, &same.image, level, faceWidth, weight.data(), scratch.data(),
                              integral.data());
            const uint8_t base = detailWeightBase(level, faceWidth, n);
            for (int i = 0; i < n * n; ++i) ASSERT_EQ(weight[i], base) << i << " level " << level;
        }
    }
    for (const Yuv *after : {&changed, &far}) {
        buildDetailWeight(&before.image, &after->image, 30, 48, weight.data(), scratch.data(), integral.data());
        for (int i = 0; i < n * n; ++i) ASSERT_EQ(weight[i], 0) << i;
    }
    Yuv plain(n, n, n, 0), stripes(n, n, n, 0), flat(n, n, n, 90), shifted(n, n, n, 0);
    for (int i = 0; i < n * n; ++i) {
        plain.luma[i] = i % 2 == 0 ? 90 : 91;
        stripes.luma[i] = i % 2 == 0 ? 88 : 92;
        shifted.luma[i] = static_cast<uint8_t>(stripes.luma[i] + 1);
    }
    struct Case {
        const Yuv *before, *after;
        int expected;
    } cases[] = {{&plain, &plain, 102}, {&stripes, &shifted, 134}, {&stripes, &flat, 41}};
    for (const Case &c : cases) {
        buildDetailWeight(&c.before->image, &c.after->image, 30, 48, weight.data(), scratch.data(), integral.data());
        for (int y = 9; y < n - 9; ++y)
            for (int x = 9; x < n - 9; ++x) ASSERT_EQ(weight[y * n + x], c.expected) << x << "," << y;
    }
}

}  // namespace
}  // namespace zelto
