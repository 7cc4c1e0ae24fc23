// Detail weight and detail add-back: hand values, the column rounding rule, the chroma rows'
// weights, and the vector kernels against their scalar references byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/detail_kernels.h"
#include "aiskin/detail_restore.h"
#include "aiskin_kernels/random_bytes.h"

namespace zelto {
namespace {

TEST(RawDetailWeight, HandValuesOnBothPaths)
{
    const std::pair<int, int> cases[] = {{0, 166}, {1, 134}, {2, 102}, {3, 70}, {4, 38}, {5, 6},
                                         {6, 0},   {7, 0},   {8, 0},   {16, 0}, {100, 0}, {255, 0}};
    for (auto [d, expected] : cases) {
        for (bool vector : {true, false}) {
            std::vector<uint8_t> before(32, 0), after(32, static_cast<uint8_t>(d)), out(32);
            (vector ? rawDetailWeight : rawDetailWeightRef)(before.data(), 32, after.data(), 32, out.data(), 32, 1);
            // Either order of the pair gives the same weight.
            EXPECT_EQ(out[0], expected) << "d " << d;
            EXPECT_EQ(out[31], expected) << "d " << d;
            (vector ? rawDetailWeight : rawDetailWeightRef)(after.data(), 32, before.data(), 32, out.data(), 32, 1);
            EXPECT_EQ(out[17], expected) << "d " << d;
        }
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
        std::vector<uint8_t> vec(w * h), ref(w * h);
        rawDetailWeight(before.data(), strideA, after.data(), strideB, vec.data(), w, h);
        rawDetailWeightRef(before.data(), strideA, after.data(), strideB, ref.data(), w, h);
        EXPECT_EQ(vec, ref) << "w " << w;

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

// A row of 72: columns 0..63 (four groups of 16) round toward minus infinity, 64..71 toward
// zero, so a product of -1 lowers column 10 by one and leaves column 70.
TEST(AddBackDetailRow, RoundingByColumnGroupAndClamps)
{
    for (bool vector : {true, false}) {
        const auto run = vector ? addBackDetailRow : addBackDetailRowRef;
        std::vector<uint8_t> u(72, 100), l(72, 101), t(72, 1), o(72, 50);
        run(u.data(), l.data(), t.data(), o.data(), 72);
        EXPECT_EQ(o[10], 49);
        EXPECT_EQ(o[63], 49);
        EXPECT_EQ(o[64], 50);
        EXPECT_EQ(o[70], 50);

        // t * (u - l) = -129: floor gives -2, truncation -1.
        std::fill(t.begin(), t.end(), 129);
        std::fill(o.begin(), o.end(), 50);
        run(u.data(), l.data(), t.data(), o.data(), 72);
        EXPECT_EQ(o[0], 48);
        EXPECT_EQ(o[71], 49);

        // The largest products: +330 and -331 (floor) / -330 (zero), clamped.
        std::vector<uint8_t> hi(72, 255), lo(72, 0), w166(72, 166), mid(72, 128);
        auto up = mid, down = mid;
        run(hi.data(), lo.data(), w166.data(), up.data(), 72);
        run(lo.data(), hi.data(), w166.data(), down.data(), 72);
        for (int x : {0, 40, 66, 71}) {
            EXPECT_EQ(up[x], 255) << x;
            EXPECT_EQ(down[x], 0) << x;
        }
        // Exact values below the clamps: 166 * 100 / 128 = 129.6.
        std::vector<uint8_t> u100(72, 100), l0(72, 0), o0(72, 0), o255(72, 255);
        run(u100.data(), l0.data(), w166.data(), o0.data(), 72);
        EXPECT_EQ(o0[5], 129);
        EXPECT_EQ(o0[70], 129);
        run(l0.data(), u100.data(), w166.data(), o255.data(), 72);
        EXPECT_EQ(o255[5], 255 - 130);  // floor(-129.6) = -130
        EXPECT_EQ(o255[70], 255 - 129); // toward zero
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
        // 20 * t / 128 with t = 16 y: 2.5 y, floor in columns 0..15, toward zero after.
        EXPECT_EQ(out.luma[y * 40 + 3], 60 + (20 * 16 * y) / 128) << y;
        EXPECT_EQ(out.luma[y * 40 + 20], 60 + (20 * 16 * y) / 128) << y;
        EXPECT_EQ(out.luma[y * 40 + 30], 60) << "outside the region, row " << y;
    }
    for (int j = 0; j < h / 2; ++j) {
        EXPECT_EQ(out.chroma[j * 40 + 7], 60 + (20 * 16 * 2 * j) / 128) << j;
        EXPECT_EQ(out.chroma[j * 40 + 23], 60 + (20 * 16 * 2 * j) / 128) << j;
        EXPECT_EQ(out.chroma[j * 40 + 24], 60) << "outside the region, chroma row " << j;
    }
}

// Where the crop did not change the weight is 166 everywhere; a change of 6 or more over
// the whole 9 x 9 window gives 0.
TEST(BuildDetailWeight, UnchangedAndChangedCrops)
{
    const int n = 32;
    Yuv before(n, n, n, 90), same(n, n, n, 90), changed(n, n, n, 96), far(n, n, n, 190);
    std::vector<uint8_t> scratch(n * n), weight(n * n);
    std::vector<int32_t> integral((n + 1) * (n + 1));
    buildDetailWeight(&before.image, &same.image, weight.data(), scratch.data(), integral.data());
    for (int i = 0; i < n * n; ++i) ASSERT_EQ(weight[i], 166) << i;
    for (const Yuv *after : {&changed, &far}) {
        buildDetailWeight(&before.image, &after->image, weight.data(), scratch.data(), integral.data());
        for (int i = 0; i < n * n; ++i) ASSERT_EQ(weight[i], 0) << i;
    }
}

}  // namespace
}  // namespace zelto
