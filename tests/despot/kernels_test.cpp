// The vector kernels of the local corrections against their scalar references, byte for byte,
// on random bytes and every length from 0 to past four vectors (the scalar tails included).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "aiskin/spot_kernels.h"

namespace zelto::test {
namespace {

std::vector<uint8_t> randomBytes(std::mt19937 &rng, size_t n)
{
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v) b = static_cast<uint8_t>(rng());
    return v;
}

TEST(SpotKernels, RowKernelsMatchTheirReferences)
{
    std::mt19937 rng(7);
    for (int n = 0; n <= 70; ++n) {
        const auto a = randomBytes(rng, n), b = randomBytes(rng, n), s = randomBytes(rng, n);
        for (uint8_t t : {0, 2, 9, 200}) {
            std::vector<uint8_t> got(n), want(n);
            spotWeightRow(a.data(), b.data(), s.data(), t, got.data(), n);
            spotWeightRowRef(a.data(), b.data(), s.data(), t, want.data(), n);
            EXPECT_EQ(got, want) << n << " " << int(t);
        }
        auto row = randomBytes(rng, n), ref = row;
        fillTowardRow(a.data(), s.data(), row.data(), n);
        fillTowardRowRef(a.data(), s.data(), ref.data(), n);
        EXPECT_EQ(row, ref) << n;
        std::vector<int16_t> offset(n);
        for (int16_t &o : offset) o = static_cast<int16_t>(rng());
        if (n > 3) offset[0] = -32768, offset[1] = 32767, offset[2] = -8, offset[3] = -9;
        row = randomBytes(rng, n);
        ref = row;
        addOffsetRow(offset.data(), row.data(), n);
        addOffsetRowRef(offset.data(), ref.data(), n);
        EXPECT_EQ(row, ref) << n;
    }
}

TEST(SpotKernels, HalvingsMatchTheirReferencesWithStrides)
{
    std::mt19937 rng(11);
    for (int w : {1, 7, 16, 17, 33, 64}) {
        const int h = 5, srcStride = 2 * w + 3, dstStride = w + 5;
        const auto src = randomBytes(rng, size_t(srcStride) * 2 * h);
        std::vector<uint8_t> got(size_t(dstStride) * h, 0), want(got);
        halvePlane(src.data(), srcStride, got.data(), dstStride, w, h);
        halvePlaneRef(src.data(), srcStride, want.data(), dstStride, w, h);
        EXPECT_EQ(got, want) << w;
        minHalvePlane(src.data(), srcStride, got.data(), dstStride, w, h);
        minHalvePlaneRef(src.data(), srcStride, want.data(), dstStride, w, h);
        EXPECT_EQ(got, want) << w;
    }
}

// Hand values of the formulas.
TEST(SpotKernels, ReferencesGiveTheFormulasValues)
{
    const uint8_t luma[] = {100, 100, 100, 100}, back[] = {100, 103, 105, 120}, skin[] = {255, 255, 128, 0};
    uint8_t w[4];
    spotWeightRowRef(luma, back, skin, 2, w, 4);
    EXPECT_EQ(w[0], 0);    // not below
    EXPECT_EQ(w[1], 128);  // 1 level past the threshold
    EXPECT_EQ(w[2], 128);  // full depth on half skin
    EXPECT_EQ(w[3], 0);    // no skin
    const uint8_t target[] = {200, 0, 101, 99}, amount[] = {255, 128, 128, 127};
    uint8_t row[] = {100, 100, 100, 100};
    fillTowardRowRef(target, amount, row, 4);
    EXPECT_EQ(row[0], 200);  // 255 * 100 / 256 = 99.6, rounded
    EXPECT_EQ(row[1], 50);
    EXPECT_EQ(row[2], 101);  // half a level rounds away from zero
    EXPECT_EQ(row[3], 100);  // 127 / 256 of a level rounds to nothing
    const int16_t offset[] = {24, -24, 7, -9};
    uint8_t lifted[] = {10, 10, 255, 0};
    addOffsetRowRef(offset, lifted, 4);
    EXPECT_EQ(lifted[0], 12);  // (24 + 8) / 16
    EXPECT_EQ(lifted[1], 9);   // floor(-16 / 16)
    EXPECT_EQ(lifted[2], 255);
    EXPECT_EQ(lifted[3], 0);   // floor(-1 / 16) = -1, clamped
}

}  // namespace
}  // namespace zelto::test
