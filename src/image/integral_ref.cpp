// Scalar reference of the integral image and the box mean, element by element.
#include <algorithm>
#include <cstddef>

#include "image/integral.h"

namespace zelto {

// Each entry is the running sum of its own row plus the entry above. Pixel rows 1 2 and 3 4 give 0
// 1 3, then 0 4 10, where 10 = 7 + 3.
int buildIntegralRef(const uint8_t *src, int w, int h, int32_t *integral, int rowLength)
{
    if (w < 0 || h < 0 || rowLength < w + 1) {
        return 0;
    }
    // The zero row and column let boxMeanRef read windows at the top and left edges without a
    // special case.
    std::fill(integral, integral + rowLength, 0);
    for (int y = 0; y < h; ++y) {
        const int32_t *above = integral + static_cast<ptrdiff_t>(y) * rowLength;
        int32_t *row = integral + static_cast<ptrdiff_t>(y + 1) * rowLength;
        row[0] = 0;
        int32_t s = 0;
        for (int x = 0; x < w; ++x) {
            s += src[static_cast<ptrdiff_t>(y) * w + x];
            row[x + 1] = s + above[x + 1];
        }
    }
    return 0;
}

int boxMeanRef(uint8_t *dst, int w, int h, int radius, const int32_t *integral)
{
    if (w <= 0 || h <= 0 || radius < 0) {
        return 0;
    }
    const int r = radius;
    // The integral must have been built with rowLength equal to w + 1.
    const ptrdiff_t stride = w + 1;
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(y - r, 0), y1 = std::min(y + r + 1, h);
        const int32_t *top = integral + y0 * stride;
        const int32_t *bottom = integral + y1 * stride;
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(x - r, 0), x1 = std::min(x + r + 1, w);
            // The window contains its own pixel, so n is at least 1. For the plane 1 2 / 3 4 and
            // radius 1, n = 4 and sum = 10, giving (10 + 2) / 4 = 3.
            const int n = (y1 - y0) * (x1 - x0);
            const int sum = bottom[x1] - bottom[x0] - top[x1] + top[x0];
            dst[static_cast<ptrdiff_t>(y) * w + x] = static_cast<uint8_t>((sum + n / 2) / n);  // half up
        }
    }
    return 0;
}

}  // namespace zelto
