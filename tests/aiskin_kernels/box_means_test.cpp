// Box means from the rows: against the window-by-window reference and the integral image's
// box mean on random planes, at the largest sums, and hand values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/box_means.h"
#include "aiskin_kernels/random_bytes.h"
#include "image/integral.h"

namespace zelto {
namespace {

std::vector<uint8_t> viaIntegral(const std::vector<uint8_t> &src, int w, int h, int radius)
{
    std::vector<int32_t> integral(static_cast<size_t>(w + 1) * (h + 1));
    std::vector<uint8_t> out(src.size());
    buildIntegralRef(src.data(), w, h, integral.data(), w + 1);
    boxMeanRef(out.data(), w, h, radius, integral.data());
    return out;
}

TEST(BoxMeanOf, MatchesTheReferenceAndTheIntegralMean)
{
    std::mt19937 rng(41);
    // Planes narrower and lower than a window, widths on either side of the 8 and 16-column
    // steps, the crop and half-crop sides and the working sides of the guided soften.
    struct Shape {
        int w, h;
    } shapes[] = {{1, 1}, {2, 3}, {5, 9}, {8, 1}, {9, 2}, {15, 15}, {16, 7},
                  {17, 12}, {25, 40}, {33, 5}, {256, 150}, {192, 118}, {240, 30}};
    for (const Shape &s : shapes) {
        const auto src = randomBytes(static_cast<size_t>(s.w) * s.h, rng);
        for (int radius = 0; radius <= kMaxBoxRadius; ++radius) {
            std::vector<uint8_t> fast(src.size()), ref(src.size());
            std::vector<int32_t> scratch(boxScratchCount(s.w, s.h), 0x5BCDABCD);  // left over from another use
            boxMeanOf(src.data(), s.w, s.h, radius, fast.data(), scratch.data());
            boxMeanOfRef(src.data(), s.w, s.h, radius, ref.data());
            EXPECT_EQ(fast, ref) << s.w << " x " << s.h << " radius " << radius;
            EXPECT_EQ(ref, viaIntegral(src, s.w, s.h, radius)) << s.w << " x " << s.h << " radius " << radius;
        }
        // Two radii at once, as each alone.
        std::vector<uint8_t> first(src.size()), second(src.size()), ref1(src.size()), ref4(src.size());
        std::vector<int32_t> scratch(boxScratchCount(s.w, s.h));
        boxMeansOf(src.data(), s.w, s.h, 1, first.data(), 4, second.data(), scratch.data());
        boxMeanOfRef(src.data(), s.w, s.h, 1, ref1.data());
        boxMeanOfRef(src.data(), s.w, s.h, 4, ref4.data());
        EXPECT_EQ(first, ref1) << s.w << " x " << s.h;
        EXPECT_EQ(second, ref4) << s.w << " x " << s.h;
    }
}

TEST(BoxMeanOf, LargestSumsAndRounding)
{
    // All 255: every window of 81 pixels sums to 20655, the most the 16-bit sums hold here.
    const int w = 40, h = 20;
    std::vector<uint8_t> white(w * h, 255), out(w * h);
    std::vector<int32_t> scratch(boxScratchCount(w, h));
    boxMeanOf(white.data(), w, h, 4, out.data(), scratch.data());
    EXPECT_EQ(out, white);
    // Columns alternating 0 and 255 under a radius-1 window: a black column's window holds 6
    // whites of 9 (170), a white one's 3 (85); at the left edge 6 pixels, 3 of them white
    // (127.5 -> 128).
    std::vector<uint8_t> stripes(w * h);
    for (int i = 0; i < w * h; ++i) {
        stripes[i] = (i % w) % 2 == 1 ? 255 : 0;
    }
    boxMeanOf(stripes.data(), w, h, 1, out.data(), scratch.data());
    EXPECT_EQ(out[5 * w + 0], 128);
    EXPECT_EQ(out[5 * w + 10], 170);
    EXPECT_EQ(out[5 * w + 11], 85);
    // Top left corner of a radius-2 window over a 0, 1, 2, ... ramp of rows: 3 x 3 pixels of
    // rows 0, 1, 2 (values 0, 1, 2) sum to 9 over 9: 1.
    std::vector<uint8_t> ramp(w * h);
    for (int i = 0; i < w * h; ++i) {
        ramp[i] = static_cast<uint8_t>(i / w);
    }
    boxMeanOf(ramp.data(), w, h, 2, out.data(), scratch.data());
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[10 * w + 20], 10);
    EXPECT_EQ(out[(h - 1) * w + 20], 18);  // rows 17, 18, 19 over 3 x 5: (17 + 18 + 19) / 3
}

}  // namespace
}  // namespace zelto
