// Small helpers shared by the resize, turn and integral tests: guarded pictures filled with
// known or random bytes, and byte-for-byte plane comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "support/guarded_buffer.h"

namespace zelto::test {

// A guarded picture; format 9 (grey) or 18 (NV21). Both planes hold random bytes.
inline std::unique_ptr<GuardedImage> randomPicture(int w, int h, int stride, int format, std::mt19937 &rng)
{
    auto picture = std::make_unique<GuardedImage>(w, h, stride, format);
    picture->plane0.fillRandom(rng);
    picture->plane1.fillRandom(rng);
    return picture;
}

// A guarded picture whose plane 0 rows (tightly packed when stride == w) hold `bytes`.
inline std::unique_ptr<GuardedImage> planeOf(int w, int h, int stride, const std::vector<uint8_t> &bytes)
{
    auto picture = std::make_unique<GuardedImage>(w, h, stride, kZEImageFormat_GRAY);
    picture->plane0.fill(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            picture->plane0.data()[y * stride + x] = bytes[y * w + x];
        }
    }
    return picture;
}

// Offset of the first byte where the two buffers differ, or -1 when they are equal.
inline long firstDifference(const GuardedBuffer &a, const GuardedBuffer &b)
{
    if (a.size() != b.size()) {
        return 0;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a.data()[i] != b.data()[i]) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Both planes equal byte for byte, padding included; guards of both intact.
inline void expectSamePlanes(const GuardedImage &actual, const GuardedImage &expected)
{
    EXPECT_EQ(firstDifference(actual.plane0, expected.plane0), -1) << "plane 0";
    EXPECT_EQ(firstDifference(actual.plane1, expected.plane1), -1) << "plane 1";
    EXPECT_TRUE(actual.guardsIntact());
    EXPECT_TRUE(expected.guardsIntact());
}

}  // namespace zelto::test
