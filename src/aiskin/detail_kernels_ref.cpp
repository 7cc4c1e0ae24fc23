/*
 * Scalar arithmetic of the detail weight and the add-back, one element at a time. Each result
 * depends on its own index alone, so the vector kernels can pass on their last columns with
 * advanced pointers, and a scalar build can run whole rows here.
 */
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "aiskin/detail_kernels.h"

namespace zelto {

void rawDetailWeightRef(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                        int32_t afterStride, uint8_t *out, int32_t w, int32_t h, uint8_t top)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *b = before + static_cast<ptrdiff_t>(y) * beforeStride;
        const uint8_t *a = after + static_cast<ptrdiff_t>(y) * afterStride;
        uint8_t *o = out + static_cast<ptrdiff_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            // A difference of 2 gives 166 - 64 = 102, and 6 or more gives 0.
            o[x] = static_cast<uint8_t>(std::min<int>(top, std::max(0, 166 - 32 * std::abs(b[x] - a[x]))));
        }
    }
}

void absDifferenceRef(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        out[x] = static_cast<uint8_t>(std::abs(a[x] - b[x]));
    }
}

void limitDetailWeightRef(uint8_t *weight, const uint8_t *before, const uint8_t *after, uint8_t base, uint8_t top,
                          int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        const int boost = std::min(top - base, std::max(0, before[x] - kPlainTexture) * kBoostPerTexture);
        // The added ones avoid division by zero. With base 84, top 166, before 2 and after 1,
        // boost is 48 and the cap 132 * 2 / 3 = 88.
        const int cap = std::min<int>(top, (base + boost) * (after[x] + 1) / (before[x] + 1));
        weight[x] = static_cast<uint8_t>(std::min<int>(weight[x], cap));
    }
}

void addBackDetailRowRef(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        const int product = t[x] * (u[x] - l[x]);
        // Integer division truncates toward zero, so negatives are rounded by magnitude: 64 gives
        // 1 and -64 gives -1.
        const int q = product >= 0 ? (product + 64) / 128 : -((64 - product) / 128);
        o[x] = static_cast<uint8_t>(std::clamp(o[x] + q, 0, 255));
    }
}

}  // namespace zelto
