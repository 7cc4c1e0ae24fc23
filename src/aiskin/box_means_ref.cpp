/*
 * Sums each pixel's window afresh from src, carrying nothing between pixels; dst must not overlap
 * src, since later windows read rows already averaged.
 */
#include <algorithm>
#include <cstddef>

#include "aiskin/box_means.h"

namespace zelto {

void boxMeanOfRef(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst)
{
    for (int32_t y = 0; y < h; ++y) {
        const int32_t y0 = std::max(y - radius, 0), y1 = std::min(y + radius + 1, h);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::max(x - radius, 0), x1 = std::min(x + radius + 1, w);
            uint32_t sum = 0;
            for (int32_t v = y0; v < y1; ++v) {
                for (int32_t u = x0; u < x1; ++u) {
                    sum += src[static_cast<ptrdiff_t>(v) * w + u];
                }
            }
            // The window holds its own pixel, so n is at least 1. A corner with radius 1 keeps 2 x
            // 2 pixels: a sum of 10 gives (10 + 2) / 4 = 3.
            const uint32_t n = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            dst[static_cast<ptrdiff_t>(y) * w + x] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    }
}

}  // namespace zelto
