// Scalar reference of the turns: every element moved on its own by the turning rule.
#include <cstddef>
#include <cstring>

#include "image/resize.h"
#include "image/turn_bounds.h"

namespace zelto {
namespace {

// Quarter turn of a w x h grid of elements of `size` bytes; rows are srcRow and dstRow
// bytes long. 90: (x, y) -> (h - 1 - y, x); -90: (x, y) -> (y, w - 1 - x).
void turnQuarter(uint8_t *dst, int dstRow, const uint8_t *src, int srcRow, int w, int h, int size,
                 int angle)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = angle == 90 ? h - 1 - y : y;
            const int dy = angle == 90 ? x : w - 1 - x;
            std::memcpy(dst + static_cast<ptrdiff_t>(dy) * dstRow + dx * size,
                        src + static_cast<ptrdiff_t>(y) * srcRow + x * size, size);
        }
    }
}

}  // namespace

void rotatePlaneQuarterRef(Image *dst, const Image *src, int angle)
{
    if (!isQuarterAngle(angle) || !lumaTurnFits(dst, src)) {
        return;
    }
    turnQuarter(dst->data[0], src->height, src->data[0], src->width, src->width, src->height, 1,
                angle);
}

void rotateYuv420Ref(Image *dst, const Image *src, int angle)
{
    if (!isQuarterAngle(angle) || !lumaTurnFits(dst, src) || !chromaQuarterTurnFits(dst, src)) {
        return;
    }
    rotatePlaneQuarterRef(dst, src, angle);
    turnQuarter(dst->data[1], src->height, src->data[1], src->width, src->width / 2,
                src->height / 2, 2, angle);
}

void rotatePlaneHalfRef(Image *dst, const Image *src)
{
    if (!lumaTurnFits(dst, src) || src->width < 8) {
        return;
    }
    const int w = src->width, h = src->height;
    for (int y = 0; y < (h & ~7); ++y) {
        const uint8_t *s = src->data[0] + static_cast<ptrdiff_t>(y) * w;
        uint8_t *d = dst->data[0] + static_cast<ptrdiff_t>(h - 1 - y) * w;
        for (int x = 0; x < (w & ~7); ++x) {
            d[w - 1 - x] = s[x];
        }
    }
}

}  // namespace zelto
