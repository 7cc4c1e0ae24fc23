// Masked blends: full and empty masks (the shift divides by 256), a half mask, aliasing of the
// output with either input, and the vector path against the scalar reference.
#include <gtest/gtest.h>

#include <random>

#include "image/blend.h"
#include "picture_helpers.h"

namespace zelto::test {
namespace {

using BlendFn = void (*)(const uint8_t *, const uint8_t *, uint8_t *, const uint8_t *, int32_t, int32_t);

struct BlendVariant {
    const char *name;
    BlendFn fn;
    bool inside;
};
const BlendVariant kVariants[] = {{"inside", blendInsideMask, true},
                                  {"inside ref", blendInsideMaskRef, true},
                                  {"outside", blendOutsideMask, false},
                                  {"outside ref", blendOutsideMaskRef, false}};

int minusOne(int v) { return v == 0 ? 0 : v - 1; }

// A and B hold 0, 255 and many values between; 40 pixels, so the vector groups and the one-by-one tail
// both take part.
TEST(Blend, FullAndEmptyMasksGiveOneLevelLessOfOnePicture)
{
    constexpr int32_t kPixels = 40;
    GuardedBuffer a(3 * kPixels), b(3 * kPixels);
    for (int i = 0; i < 3 * kPixels; ++i) {
        a.data()[i] = uint8_t(i * 13);
        b.data()[i] = uint8_t(255 - i * 7);
    }
    for (const BlendVariant &v : kVariants) {
        for (uint8_t m : {uint8_t(255), uint8_t(0)}) {
            SCOPED_TRACE(testing::Message() << v.name << " mask " << int(m));
            GuardedBuffer mask(kPixels), out(3 * kPixels);
            mask.fill(m);
            v.fn(a.data(), b.data(), out.data(), mask.data(), kPixels, 1);
            ASSERT_TRUE(out.guardsIntact());
            // Inside: mask 255 picks A; outside: mask 0 picks A.
            const GuardedBuffer &picked = (m == 255) == v.inside ? a : b;
            for (int i = 0; i < 3 * kPixels; ++i) {
                ASSERT_EQ(int(out.data()[i]), minusOne(picked.data()[i])) << "byte " << i;
            }
        }
    }
}

TEST(Blend, HalfMaskWeighsTheTwoPictures)
{
    // m = 128: inside (128 * 255 + 127 * 0) >> 8 = 127; outside (127 * 255) >> 8 = 126.
    GuardedBuffer a(3 * 16), b(3 * 16), mask(16);
    a.fill(255);
    b.fill(0);
    mask.fill(128);
    for (const BlendVariant &v : kVariants) {
        SCOPED_TRACE(v.name);
        GuardedBuffer out(3 * 16);
        v.fn(a.data(), b.data(), out.data(), mask.data(), 4, 4);
        ASSERT_TRUE(out.guardsIntact());
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(int(out.data()[i]), v.inside ? 127 : 126) << "byte " << i;
        }
    }
}

struct Size {
    int32_t width, height;
};
const Size kSizes[] = {{16, 1},  {144, 240}, {192, 144}, {240, 144}, {512, 384}, {1, 1},
                       {15, 1},  {17, 3},    {33, 5},    {0, 8},     {8, 0},     {-16, -16}};

TEST(Blend, VectorMatchesReferenceAlsoWhenTheOutputIsAnInput)
{
    std::mt19937 rng(9);
    const struct {
        BlendFn fast, ref;
    } pairs[] = {{blendInsideMask, blendInsideMaskRef}, {blendOutsideMask, blendOutsideMaskRef}};
    for (const Size &s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        const size_t n = s.width > 0 && s.height > 0 ? size_t(s.width) * s.height : 0;
        const GuardedBuffer a = randomBuffer(3 * n + 48, rng), b = randomBuffer(3 * n + 48, rng);
        const GuardedBuffer mask = randomBuffer(n + 16, rng);
        for (const auto &p : pairs) {
            GuardedBuffer out = randomBuffer(a.size(), rng);
            GuardedBuffer ref = out;
            p.fast(a.data(), b.data(), out.data(), mask.data(), s.width, s.height);
            p.ref(a.data(), b.data(), ref.data(), mask.data(), s.width, s.height);
            ASSERT_TRUE(sameBytes(out, ref));
            GuardedBuffer intoA = a, intoB = b;
            p.fast(intoA.data(), b.data(), intoA.data(), mask.data(), s.width, s.height);
            p.fast(a.data(), intoB.data(), intoB.data(), mask.data(), s.width, s.height);
            for (size_t i = 0; i < 3 * n; ++i) {
                ASSERT_EQ(int(intoA.data()[i]), int(ref.data()[i])) << "out = A, byte " << i;
                ASSERT_EQ(int(intoB.data()[i]), int(ref.data()[i])) << "out = B, byte " << i;
            }
            ASSERT_TRUE(intoA.guardsIntact() && intoB.guardsIntact());
        }
    }
}

}  // namespace
}  // namespace zelto::test
