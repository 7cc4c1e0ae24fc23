// Guided soften kernels: the footprint mean against the footprint-by-footprint reference,
// the detail weight against its reference, and hand values of both.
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
    // below 1 ratios) and the frame's row padding. Footprints 8 columns wide take the direct
    // path: with 7 and 8 rows mixed (1080 rows to 144), with fewer than 8 small pixels left
    // over at the row's end, with up to 32 rows (the last that fits its sums) and with more;
    // more than 257 rows overflow a column's 16-bit sum.
    struct Shape {
        int w, h, srcW, srcH, pad;
    } shapes[] = {{1, 1, 1, 1, 0},       {1, 1, 9, 7, 3},       {16, 16, 128, 128, 0}, {96, 80, 720, 528, 0},
                  {32, 16, 250, 122, 6}, {48, 32, 376, 250, 0}, {16, 16, 8, 12, 1},    {144, 48, 1080, 320, 8},
                  {240, 144, 1920, 1080, 0}, {21, 9, 168, 70, 5}, {3, 2, 24, 64, 0},  {11, 3, 88, 99, 2},
                  {8, 2, 64, 520, 1},    {5, 1, 17, 300, 0}};
    for (const Shape &s : shapes) {
        const int stride = s.srcW + s.pad;
        const auto src = randomBytes(stride * s.srcH, rng);
        std::vector<uint8_t> fast(s.w * s.h), ref(s.w * s.h);
        std::vector<uint16_t> sums(s.srcW, 12345u);  // left over from an earlier row or frame
        areaMean(src.data(), stride, s.srcW, s.srcH, fast.data(), s.w, s.h, sums.data());
        areaMeanRef(src.data(), stride, s.srcW, s.srcH, ref.data(), s.w, s.h);
        EXPECT_EQ(fast, ref) << s.w << " x " << s.h << " from " << s.srcW << " x " << s.srcH;
    }
}

TEST(AreaMean, WhiteFramesAtTheSumLimits)
{
    // All 255: every mean is 255 as long as no sum wraps. 32 rows of 8 columns are the most
    // the direct path adds in 16 bits, 257 rows the most a column sum holds.
    struct Shape {
        int w, srcW, srcH;
    } shapes[] = {{3, 24, 32}, {3, 24, 33}, {2, 17, 257}, {2, 17, 258}, {9, 72, 31}};
    for (const Shape &s : shapes) {
        const std::vector<uint8_t> src(s.srcW * s.srcH, 255);
        std::vector<uint8_t> out(s.w);
        std::vector<uint16_t> sums(s.srcW);
        areaMean(src.data(), s.srcW, s.srcW, s.srcH, out.data(), s.w, 1, sums.data());
        EXPECT_EQ(out, std::vector<uint8_t>(s.w, 255)) << s.w << " from " << s.srcW << " x " << s.srcH;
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
    std::vector<uint16_t> sums(side);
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

TEST(GuidedDetailWeight, HandValuesAndReference)
{
    struct Case {
        int skin, alpha, weight;
    } cases[] = {
        {0, 255, 255},    // no skin: the detail stays whole
        {255, 0, 255},    // no strength
        {255, 255, 0},    // full strength on full skin: no detail
        {255, 127, 128},  // d = 127
        {128, 255, 127},
        {200, 200, 99},   // d = 40000 / 255 = 156.9 -> 156
        {1, 254, 255},    // 254 / 255 -> 0
        {2, 128, 254},    // 256 / 255 -> 1
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> skin(16, c.skin), alpha(16, c.alpha);
        for (bool vector : {true, false}) {
            std::vector<uint8_t> weight(16);
            (vector ? guidedDetailWeight : guidedDetailWeightRef)(skin.data(), alpha.data(), weight.data(), 16);
            EXPECT_EQ(weight[3], c.weight) << "skin " << c.skin << " alpha " << c.alpha;
        }
    }
    // Every skin value against every strength, in vector groups and remainders.
    std::vector<uint8_t> skin(256 * 256), alpha(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) {
        skin[i] = static_cast<uint8_t>(i % 256);
        alpha[i] = static_cast<uint8_t>(i / 256);
    }
    for (int count : {256 * 256, 31, 1}) {
        std::vector<uint8_t> vec(count), ref(count);
        guidedDetailWeight(skin.data(), alpha.data(), vec.data(), count);
        guidedDetailWeightRef(skin.data(), alpha.data(), ref.data(), count);
        EXPECT_EQ(vec, ref) << count;
    }
}

}  // namespace
}  // namespace zelto
