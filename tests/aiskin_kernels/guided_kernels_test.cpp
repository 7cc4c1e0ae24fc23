// Guided soften kernels: the running-sum blur against the window-by-window reference, the
// blend against its reference, and hand values of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/guided_kernels.h"
#include "aiskin_kernels/random_bytes.h"

namespace zelto {
namespace {

TEST(GuidedBlur, MatchesReferenceOnRandomPlanes)
{
    std::mt19937 rng(5);
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 7}, {9, 9}, {16, 10}, {33, 17}, {144, 40}};
    for (auto [w, h] : sizes) {
        const auto luma = randomBytes(w * h, rng);
        auto contrast = randomBytes(w * h, rng);
        // Some windows of weight 0 only: there the pixel keeps its own luma.
        for (int i = 0; i < w * h; i += 5) contrast[i] = 255;
        std::vector<uint8_t> fast(w * h), ref(w * h);
        std::vector<uint32_t> sums(2 * w);
        guidedBlur(luma.data(), contrast.data(), fast.data(), w, h, sums.data());
        guidedBlurRef(luma.data(), contrast.data(), ref.data(), w, h);
        EXPECT_EQ(fast, ref) << w << " x " << h;
    }
}

TEST(GuidedBlur, FlatPlaneAndZeroWeights)
{
    const int w = 20, h = 12;
    std::vector<uint8_t> flat(w * h, 77), zero(w * h, 0), full(w * h, 255), out(w * h);
    std::vector<uint32_t> sums(2 * w);
    guidedBlur(flat.data(), zero.data(), out.data(), w, h, sums.data());
    EXPECT_EQ(out, flat);
    // Every weight 0: each pixel keeps its luma.
    std::mt19937 rng(1);
    const auto luma = randomBytes(w * h, rng);
    guidedBlur(luma.data(), full.data(), out.data(), w, h, sums.data());
    EXPECT_EQ(out, luma);
    // A step with uniform weights: the mean over the cut window, rounded half up.
    std::vector<uint8_t> step(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 10; x < w; ++x) step[y * w + x] = 90;
    guidedBlurRef(step.data(), zero.data(), out.data(), w, h);
    // Column 9: window columns 5..13, four of nine at 90 -> 40.
    EXPECT_EQ(out[5 * w + 9], 40);
    // Column 0: window columns 0..4 -> 0; column 19: columns 15..19 -> 90.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[w - 1], 90);
}

TEST(GuidedBlend, HandValuesAndReference)
{
    struct Case {
        int luma, blur, skin, alpha, out, weight;
    } cases[] = {
        {200, 100, 0, 255, 200, 255},    // no skin: d = 0, the luma itself
        {1, 50, 0, 255, 1, 255},
        {200, 100, 255, 255, 100, 0},    // full strength: the blur itself
        {200, 100, 255, 127, 150, 128},  // d = 127: (12700 + 25600) / 255 = 150.2
        {80, 80, 255, 127, 80, 128},     // flat: unchanged
        {0, 128, 255, 1, 1, 254},        // d = 1: 128 / 255 = 0.502 -> 1
        {0, 127, 255, 1, 0, 254},        // 127 / 255 = 0.498 -> 0
        {255, 255, 200, 200, 255, 99},   // d = 40000 / 255 -> 156; white stays white
        {0, 0, 255, 255, 0, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> luma(16, c.luma), blur(16, c.blur), skin(16, c.skin), alpha(16, c.alpha);
        for (bool vector : {true, false}) {
            std::vector<uint8_t> out(16), weight(16);
            (vector ? guidedBlend : guidedBlendRef)(luma.data(), blur.data(), skin.data(), alpha.data(), out.data(),
                                                    weight.data(), 16);
            EXPECT_EQ(out[3], c.out) << "luma " << c.luma << " skin " << c.skin << " alpha " << c.alpha;
            EXPECT_EQ(weight[3], c.weight) << "skin " << c.skin << " alpha " << c.alpha;
        }
    }
    // Every luma against every blur at strengths from 0 to 255 (skin 255, so d = alpha): the
    // vector steps give the reference's bytes, and the result lies between luma and blur.
    std::vector<uint8_t> luma(256), blur(256), skin(256, 255), alpha(256);
    for (int i = 0; i < 256; ++i) luma[i] = static_cast<uint8_t>(i);
    for (int d : {0, 1, 2, 127, 128, 200, 254, 255}) {
        std::fill(alpha.begin(), alpha.end(), static_cast<uint8_t>(d));
        for (int b = 0; b < 256; ++b) {
            std::fill(blur.begin(), blur.end(), static_cast<uint8_t>(b));
            std::vector<uint8_t> outVec(256), outRef(256), wVec(256), wRef(256);
            guidedBlend(luma.data(), blur.data(), skin.data(), alpha.data(), outVec.data(), wVec.data(), 256);
            guidedBlendRef(luma.data(), blur.data(), skin.data(), alpha.data(), outRef.data(), wRef.data(), 256);
            ASSERT_EQ(outVec, outRef) << "d " << d << " blur " << b;
            for (int l = 0; l < 256; ++l) {
                ASSERT_GE(outRef[l], std::min(l, b)) << "d " << d << " blur " << b << " luma " << l;
                ASSERT_LE(outRef[l], std::max(l, b)) << "d " << d << " blur " << b << " luma " << l;
            }
        }
    }
    std::mt19937 rng(9);
    for (int count : {1, 16, 31, 1000}) {
        const auto luma = randomBytes(count, rng), blur = randomBytes(count, rng);
        const auto skin = randomBytes(count, rng), alpha = randomBytes(count, rng);
        std::vector<uint8_t> outVec(count), outRef(count), wVec(count), wRef(count);
        guidedBlend(luma.data(), blur.data(), skin.data(), alpha.data(), outVec.data(), wVec.data(), count);
        guidedBlendRef(luma.data(), blur.data(), skin.data(), alpha.data(), outRef.data(), wRef.data(), count);
        EXPECT_EQ(outVec, outRef) << count;
        EXPECT_EQ(wVec, wRef) << count;
    }
}

}  // namespace
}  // namespace zelto
