// Scalar references of the warp's row sampling, straight from the formulas of the header.
#include <algorithm>

#include "shape/shape_kernels.h"

namespace zelto {
namespace {

struct Tap {
    int32_t offset;  // byte offset of the upper left sample
    int32_t right;   // bytes to the right neighbour (0 at the copy's last column)
    int32_t down;    // bytes to the lower neighbour (0 at the copy's last row)
    int32_t fx, fy;
};

// v / cell to the nearest integer, halves away from zero.
int32_t roundedShift(int32_t v, int32_t cell, int32_t shift) { return (v + cell / 2 - (v < 0 ? 1 : 0)) >> shift; }

Tap tapAt(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t x, int32_t cell, int32_t shift,
          int32_t pixelBytes)
{
    const int32_t i = x / cell;
    const int32_t j = x % cell;
    const int32_t dx = roundedShift(nodes[2 * i] * (cell - j) + nodes[2 * i + 2] * j, cell, shift);
    const int32_t dy = roundedShift(nodes[2 * i + 1] * (cell - j) + nodes[2 * i + 3] * j, cell, shift);
    const int32_t p = std::clamp(16 * x + dx, 0, 16 * (src.width - 1));
    const int32_t q = std::clamp(16 * y + dy, 0, 16 * (src.height - 1));
    const int32_t ix = p >> 4;
    const int32_t iy = q >> 4;
    return {iy * src.stride + ix * pixelBytes, (std::min(ix + 1, src.width - 1) - ix) * pixelBytes,
            (std::min(iy + 1, src.height - 1) - iy) * src.stride, p & 15, q & 15};
}

uint8_t sample(const uint8_t *s, const Tap &t)
{
    const int32_t top = s[0] * (16 - t.fx) + s[t.right] * t.fx;
    const int32_t bottom = s[t.down] * (16 - t.fx) + s[t.down + t.right] * t.fx;
    return static_cast<uint8_t>((top * (16 - t.fy) + bottom * t.fy + 128) >> 8);
}

}  // namespace

void interpolateNodesRef(const int16_t *upper, const int16_t *lower, int32_t cell, int32_t k, int32_t count,
                         int16_t *out)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = upper[i] * (cell - k) + lower[i] * k;
        out[i] = static_cast<int16_t>((v + 4 - (v < 0 ? 1 : 0)) >> 3);
    }
}

void warpLumaRowRef(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end,
                    uint8_t *out)
{
    for (int32_t x = first; x < end; ++x) {
        const Tap t = tapAt(src, nodes, y, x, kLumaCell, kLumaShift, 1);
        out[x] = sample(src.data + t.offset, t);
    }
}

void warpChromaRowRef(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end,
                      uint8_t *out)
{
    for (int32_t x = first; x < end; ++x) {
        const Tap t = tapAt(src, nodes, y, x, kChromaCell, kChromaShift, 2);
        out[2 * x] = sample(src.data + t.offset, t);
        out[2 * x + 1] = sample(src.data + t.offset + 1, t);
    }
}

}  // namespace zelto
