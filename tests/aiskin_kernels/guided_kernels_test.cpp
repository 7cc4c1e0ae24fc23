// Guided soften kernels: the footprint mean against the footprint-by-footprint reference,
// the blend against its reference, and hand values of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/guided_kernels.h"
#include "aiskin_kernels/random_bytes.h"

namespace zelto {
namespace {

TEST(AreaMean, MatchesReferenceOnRandomFrames)
{
    std::mt19937 rng(5);
    // Small sides, the frame's sides (8 times, the rounded-up working sizes, non-integer and
    // below 1 ratios) and the frame's row padding.
    struct Shape {
        int w, h, srcW, srcH, pad;
    } shapes[] = {{1, 1, 1, 1, 0},     {1, 1, 9, 7, 3},     {16, 16, 128, 128, 0}, {96, 80, 720, 528, 0},
                  {32, 16, 250, 122, 6}, {48, 32, 376, 250, 0}, {16, 16, 8, 12, 1},  {144, 48, 1080, 320, 8}};
    for (const Shape &s : shapes) {
        const int stride = s.srcW + s.pad;
        const auto src = randomBytes(stride * s.srcH, rng);
        std::vector<uint8_t> fast(s.w * s.h), ref(s.w * s.h);
        std::vector<uint32_t> sums(s.srcW, 12345u);  // left over from an earlier row or frame
        areaMean(src.data(), stride, s.srcW, s.srcH, fast.data(), s.w, s.h, sums.data());
        areaMeanRef(src.data(), stride, s.srcW, s.srcH, ref.data(), s.w, s.h);
        EXPECT_EQ(fast, ref) << s.w << " x " << s.h << " from " << s.srcW << " x " << s.srcH;
    }
}

TEST(AreaMean, HandValues)
{
    // A 16 x 16 frame of four 8 x 8 blocks to 2 x 2: each block's own value, whatever the
    // texture inside it as long as its mean is that value.
    const int side = 16;
    std::vector<uint8_t> frame(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int block = (y / 8) * 2 + x / 8;
            const int base[] = {10, 100, 200, 250};
            frame[y * side + x] = static_cast<uint8_t>(base[block] + ((x + y) % 2 == 0 ? 5 : -5));
        }
    }
    std::vector<uint8_t> out(4);
    std::vector<uint32_t> sums(side);
    for (bool vector : {true, false}) {
        if (vector) {
            areaMean(frame.data(), side, side, side, out.data(), 2, 2, sums.data());
        } else {
            areaMeanRef(frame.data(), side, side, side, out.data(), 2, 2);
        }
        EXPECT_EQ(out, (std::vector<uint8_t>{10, 100, 200, 250})) << (vector ? "vector" : "reference");
    }
    // Rounding half up: a 2 x 1 footprint of 1 and 2 gives 2, of 1 and 1 gives 1; a 3 x 1
    // footprint of 0, 0, 2 gives 1 (2 / 3 rounded).
    const uint8_t pair[] = {1, 2, 1, 1};
    areaMeanRef(pair, 4, 4, 1, out.data(), 2, 1);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
    const uint8_t triple[] = {0, 0, 2};
    areaMeanRef(triple, 3, 3, 1, out.data(), 1, 1);
    EXPECT_EQ(out[0], 1);
    // A frame narrower than the small picture: every small pixel reads at least one pixel,
    // column min(i srcW / w, srcW - 1).
    const uint8_t narrow[] = {7, 9};
    areaMeanRef(narrow, 2, 2, 1, out.data(), 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{7, 7, 9, 9}));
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
