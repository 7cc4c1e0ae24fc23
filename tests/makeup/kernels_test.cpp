// The make-up blends: the vector forms against their scalar references on random bytes, and
// hand-worked values of the references.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "makeup/makeup_kernels.h"

namespace zelto {
namespace {

struct RowPair {
    std::vector<uint8_t> y0, y1, uv, m0, m1;
    RowPair(int32_t width, std::mt19937 &rng)
        : y0(width), y1(width), uv(width), m0(width), m1(width)
    {
        for (auto *plane : {&y0, &y1, &uv, &m0, &m1}) {
            for (uint8_t &b : *plane) b = static_cast<uint8_t>(rng());
        }
        // Masks also of whole runs of 0 and 255, as the make-up masks have.
        for (int32_t x = 0; x < width / 3; ++x) m0[x] = 0;
        for (int32_t x = width / 3; x < width / 2; ++x) m1[x] = 255;
    }
};

// Widths below, at and past the 16-pixel step, so every tail length is met.
const int32_t kWidths[] = {2, 6, 14, 16, 18, 30, 32, 34, 46, 64, 78};

TEST(MakeUpKernels, TintMatchesReference)
{
    std::mt19937 rng(11);
    for (int32_t width : kWidths) {
        for (int32_t gain : {0, 1, 77, 128, 255, 256}) {
            for (int32_t shift : {-127, -41, 0, 17, 127}) {
                RowPair vec(width, rng);
                RowPair ref = vec;
                const TintParams p{gain, shift, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
                tintRowPair(vec.y0.data(), vec.y1.data(), vec.uv.data(), vec.m0.data(), vec.m1.data(), width, p);
                tintRowPairRef(ref.y0.data(), ref.y1.data(), ref.uv.data(), ref.m0.data(), ref.m1.data(), width, p);
                ASSERT_EQ(vec.y0, ref.y0) << "width " << width << " gain " << gain << " shift " << shift;
                ASSERT_EQ(vec.y1, ref.y1) << "width " << width << " gain " << gain << " shift " << shift;
                ASSERT_EQ(vec.uv, ref.uv) << "width " << width << " gain " << gain << " shift " << shift;
            }
        }
    }
}

TEST(MakeUpKernels, ShiftMatchesReference)
{
    std::mt19937 rng(13);
    for (int32_t width : kWidths) {
        for (int32_t gain : {0, 1, 77, 256}) {
            for (int32_t shift : {-127, -9, 0, 40, 127}) {
                RowPair vec(width, rng);
                RowPair ref = vec;
                const ShiftParams p{gain, shift / 4, shift, -shift};
                shiftRowPair(vec.y0.data(), vec.y1.data(), vec.uv.data(), vec.m0.data(), vec.m1.data(), width, p);
                shiftRowPairRef(ref.y0.data(), ref.y1.data(), ref.uv.data(), ref.m0.data(), ref.m1.data(), width, p);
                ASSERT_EQ(vec.y0, ref.y0) << "width " << width << " gain " << gain << " shift " << shift;
                ASSERT_EQ(vec.y1, ref.y1) << "width " << width << " gain " << gain << " shift " << shift;
                ASSERT_EQ(vec.uv, ref.uv) << "width " << width << " gain " << gain << " shift " << shift;
            }
        }
    }
}

TEST(MakeUpKernels, WhitenMatchesReference)
{
    std::mt19937 rng(12);
    for (int32_t width : kWidths) {
        for (int32_t gain : {0, 1, 128, 255, 256}) {
            for (int32_t floor : {0, 100, 140, 255}) {
                for (bool vFirst : {true, false}) {
                    RowPair vec(width, rng);
                    // Chroma near neutral too, where the saturation weight is between 0 and 255.
                    for (size_t i = 0; i < vec.uv.size(); i += 3) vec.uv[i] = static_cast<uint8_t>(110 + rng() % 36);
                    RowPair ref = vec;
                    const WhitenParams p{gain, floor, vFirst};
                    whitenRowPair(vec.y0.data(), vec.y1.data(), vec.uv.data(), vec.m0.data(), vec.m1.data(), width, p);
                    whitenRowPairRef(ref.y0.data(), ref.y1.data(), ref.uv.data(), ref.m0.data(), ref.m1.data(), width,
                                     p);
                    ASSERT_EQ(vec.y0, ref.y0) << "width " << width << " gain " << gain << " floor " << floor;
                    ASSERT_EQ(vec.y1, ref.y1) << "width " << width << " gain " << gain << " floor " << floor;
                    ASSERT_EQ(vec.uv, ref.uv) << "width " << width << " gain " << gain << " floor " << floor;
                }
            }
        }
    }
}

// Two pixels by two of one chroma pair, through the reference.
struct Block {
    uint8_t y0[2], y1[2], uv[2];
};

TEST(MakeUpKernels, TintHandValues)
{
    const uint8_t full[2] = {255, 255}, none[2] = {0, 0};
    // Full mask at full gain: the chroma reaches the target, the luma moves by the shift
    // (-40 x 255 / 256 rounds to -40), clamped at 0.
    Block b{{100, 20}, {255, 30}, {100, 250}};
    tintRowPairRef(b.y0, b.y1, b.uv, full, full, 2, TintParams{256, -40, 200, 60});
    EXPECT_EQ(b.y0[0], 60);
    EXPECT_EQ(b.y0[1], 0);
    EXPECT_EQ(b.y1[0], 215);
    EXPECT_EQ(b.y1[1], 0);
    // Weight 255 keeps 1/256 of the old byte: 250 -> 61 on the way to 60.
    EXPECT_EQ(b.uv[0], 200);
    EXPECT_EQ(b.uv[1], 61);
    // No mask: nothing moves.
    Block c{{100, 20}, {255, 30}, {100, 250}};
    tintRowPairRef(c.y0, c.y1, c.uv, none, none, 2, TintParams{256, -40, 200, 60});
    EXPECT_EQ(c.y0[0], 100);
    EXPECT_EQ(c.y1[1], 30);
    EXPECT_EQ(c.uv[0], 100);
    EXPECT_EQ(c.uv[1], 250);
    // Half a mask on two of the four pixels: the pair weight is a quarter (64), so the
    // chroma goes a quarter of the way: 100 + 100 / 4 = 125.
    const uint8_t half[2] = {128, 0};
    Block d{{100, 100}, {100, 100}, {100, 100}};
    tintRowPairRef(d.y0, d.y1, d.uv, half, half, 2, TintParams{256, 0, 200, 200});
    EXPECT_EQ(d.uv[0], 125);
}

TEST(MakeUpKernels, ShiftHandValues)
{
    // Weight 255 x 77 / 256 = 77 on all four pixels: luma +4 x 77 / 256 = 1.2 -> 1, the two
    // chroma bytes by 30 x 77 / 256 = 9.0 -> 9 and -100 x 77 / 256 = -30.1 -> -30, clamped at 0.
    const uint8_t full[2] = {255, 255};
    Block b{{100, 254}, {0, 255}, {250, 20}};
    shiftRowPairRef(b.y0, b.y1, b.uv, full, full, 2, ShiftParams{77, 4, 30, -100});
    EXPECT_EQ(b.y0[0], 101);
    EXPECT_EQ(b.y0[1], 255);
    EXPECT_EQ(b.y1[0], 1);
    EXPECT_EQ(b.y1[1], 255);
    EXPECT_EQ(b.uv[0], 255);
    EXPECT_EQ(b.uv[1], 0);
    // The change depends on the mask alone, not on the bytes: two textures shift alike.
    Block c{{90, 91}, {92, 93}, {140, 141}}, d{{30, 31}, {32, 33}, {100, 101}};
    const uint8_t half[2] = {128, 128};
    shiftRowPairRef(c.y0, c.y1, c.uv, half, half, 2, ShiftParams{256, -20, 12, 12});
    shiftRowPairRef(d.y0, d.y1, d.uv, half, half, 2, ShiftParams{256, -20, 12, 12});
    EXPECT_EQ(90 - c.y0[0], 30 - d.y0[0]);
    EXPECT_EQ(c.uv[0] - 140, d.uv[0] - 100);
    EXPECT_EQ(c.uv[0] - 140, 6);
}

TEST(MakeUpKernels, WhitenHandValues)
{
    const uint8_t full[2] = {255, 255};
    // A bright, nearly neutral block: luma up by 14 at full weight (253 after the three
    // roundings), chroma 7/8 of the way to 128 (221 / 256): 140 -> 130, 120 -> 127.
    Block teeth{{200, 200}, {200, 200}, {140, 120}};
    whitenRowPairRef(teeth.y0, teeth.y1, teeth.uv, full, full, 2, WhitenParams{256, 100, true});
    EXPECT_EQ(teeth.y0[0], 214);
    EXPECT_EQ(teeth.y1[1], 214);
    EXPECT_EQ(teeth.uv[0], 130);
    EXPECT_EQ(teeth.uv[1], 127);
    // Red (V 42 above neutral: gums, tongue) and dark (at the floor) blocks stay as they are.
    Block gums{{200, 200}, {200, 200}, {170, 118}};
    whitenRowPairRef(gums.y0, gums.y1, gums.uv, full, full, 2, WhitenParams{256, 100, true});
    EXPECT_EQ(gums.y0[0], 200);
    EXPECT_EQ(gums.uv[0], 170);
    EXPECT_EQ(gums.uv[1], 118);
    Block dark{{100, 100}, {100, 100}, {128, 128}};
    whitenRowPairRef(dark.y0, dark.y1, dark.uv, full, full, 2, WhitenParams{256, 100, true});
    EXPECT_EQ(dark.y0[0], 100);
    // The same red block read as NV12 has V = 118: near neutral, so it is whitened.
    Block swapped{{200, 200}, {200, 200}, {170, 118}};
    whitenRowPairRef(swapped.y0, swapped.y1, swapped.uv, full, full, 2, WhitenParams{256, 100, false});
    EXPECT_GT(swapped.y0[0], 200);
}

}  // namespace
}  // namespace zelto
