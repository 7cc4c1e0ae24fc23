// Masked blends: full and empty masks give one picture exactly, a half mask rounds, every mask
// value against the formula, aliasing of the output with either input, and the vector path
// against the scalar reference.
#include <gtest/gtest.h>

#include <cmath>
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

// A and B hold 0, 255 and many values between; 40 pixels, so the vector groups and the one-by-one tail
// both take part.
TEST(Blend, FullAndEmptyMasksGiveOnePictureExactly)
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
                ASSERT_EQ(int(out.data()[i]), int(picked.data()[i])) << "byte " << i;
            }
        }
    }
}

TEST(Blend, HalfMaskWeighsTheTwoPictures)
{
    // m = 128: inside 128 * 255 / 255 = 128; outside 127 * 255 / 255 = 127.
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
            ASSERT_EQ(int(out.data()[i]), v.inside ? 128 : 127) << "byte " << i;
        }
    }
}

// Every mask value with pairs of bytes that make the quotient land just below, on and just
// above a half: A = 1, B = 0 at m gives round(m / 255); A = 200, B = 100 gives
// round(100 + 100 m / 255). 256 pixels, so every mask value goes through the vector groups.
TEST(Blend, EveryMaskValueRoundsToTheNearestLevel)
{
    const struct {
        uint8_t a, b;
    } pairs[] = {{1, 0}, {200, 100}, {255, 0}, {7, 250}};
    GuardedBuffer mask(256);
    for (int m = 0; m < 256; ++m) mask.data()[m] = uint8_t(m);
    for (const auto &p : pairs) {
        GuardedBuffer a(3 * 256), b(3 * 256);
        a.fill(p.a);
        b.fill(p.b);
        for (const BlendVariant &v : kVariants) {
            SCOPED_TRACE(testing::Message() << v.name << " A " << int(p.a) << " B " << int(p.b));
            GuardedBuffer out(3 * 256);
            v.fn(a.data(), b.data(), out.data(), mask.data(), 256, 1);
            for (int m = 0; m < 256; ++m) {
                const int wa = v.inside ? m : 255 - m;
                const double exact = (wa * p.a + (255 - wa) * p.b) / 255.0;
                ASSERT_EQ(int(out.data()[3 * m + 1]), int(std::lround(exact))) << "mask " << m;
            }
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
