/*
 * Scalar integer kernels for image rows and planes, which keep no state between calls. Two halve a
 * plane by mean or minimum, one turns darkness below a background into a weight, and two change a
 * row in place, by blending toward a target or adding offsets in sixteenths.
 */
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "aiskin/spot_kernels.h"

namespace zelto {

// w and h are output sizes, so the source must hold 2w columns and 2h rows.
void halvePlaneRef(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *a = src + static_cast<ptrdiff_t>(2 * y) * srcStride;
        const uint8_t *b = a + srcStride;
        uint8_t *o = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int32_t x = 0; x < w; ++x) {
            o[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
        }
    }
}

void minHalvePlaneRef(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *a = src + static_cast<ptrdiff_t>(2 * y) * srcStride;
        const uint8_t *b = a + srcStride;
        uint8_t *o = dst + static_cast<ptrdiff_t>(y) * dstStride;
        for (int32_t x = 0; x < w; ++x) {
            // A single dark pixel survives: 200, 200, 200, 40 gives 40, where the mean gives 160.
            o[x] = std::min({a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]});
        }
    }
}

void spotWeightRowRef(const uint8_t *luma, const uint8_t *background, const uint8_t *skin, uint8_t threshold,
                      uint8_t *weight, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        // One level past the threshold gives 128, two or more saturate at 255.
        const int depth = std::min(255, 128 * std::max(0, background[x] - luma[x] - threshold));
        const int product = depth * skin[x];
        // Rounded division by 255 without dividing: 128 x 255 gives 128.
        weight[x] = static_cast<uint8_t>((product + 128 + ((product + 128) >> 8)) >> 8);
    }
}

void fillTowardRowRef(const uint8_t *target, const uint8_t *amount, uint8_t *row, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        const int p = amount[x] * (target[x] - row[x]);
        // Rounding the magnitude treats both signs alike; q never exceeds the gap, so no clamp is
        // needed.
        const int q = p >= 0 ? (p + 128) >> 8 : -((128 - p) >> 8);
        row[x] = static_cast<uint8_t>(row[x] + q);
    }
}

void addOffsetRowRef(const int16_t *offset, uint8_t *row, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        // Floor division by 16, written out so that it does not lean on the shift of a
        // negative number.
        const int v = offset[x] + 8;
        // Offset -9 gives v = -1 and q = -1, where plain division would truncate to 0.
        const int q = v >= 0 ? v / 16 : -((15 - v) / 16);
        row[x] = static_cast<uint8_t>(std::clamp(row[x] + q, 0, 255));
    }
}

}  // namespace zelto
