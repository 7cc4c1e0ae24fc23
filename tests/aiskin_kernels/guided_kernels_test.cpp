// Guided soften kernels: the running-sum blur against the window-by-window reference, the
// blend against its reference, and hand values of both.
#include <gtest/gtest.h>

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
        {200, 100, 0, 255, 199, 255},    // no skin: 255 luma >> 8
        {1, 50, 0, 255, 0, 255},
        {200, 100, 255, 255, 99, 0},     // full strength: 255 blur >> 8
        {200, 100, 255, 127, 149, 128},  // d = 127: (12700 + 25600) >> 8
        {80, 80, 255, 127, 79, 128},     // flat: one level darker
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
