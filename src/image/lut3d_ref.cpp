// Scalar references of the table lookups, straight from the interpolation steps.
#include <algorithm>
#include <cstddef>

#include "image/lut3d.h"

namespace zelto {
namespace {

uint32_t lerp16(uint32_t a, uint32_t b, uint32_t f) { return (a * (16 - f) + b * f + 8) >> 4; }

// One output byte: `channel` of entries `entryBytes` long, for the pixel px (B, G, R).
uint8_t lookup(const uint8_t *table, uint32_t entryBytes, uint32_t channel, const uint8_t *px)
{
    const uint32_t i = px[0] >> 4, fi = px[0] & 15;
    const uint32_t j = px[1] >> 4, fj = px[1] & 15;
    const uint32_t k = px[2] >> 4, fk = px[2] & 15;
    auto entry = [&](uint32_t ii, uint32_t jj, uint32_t kk) -> uint32_t {
        return table[entryBytes * (289 * ii + 17 * jj + kk) + channel];
    };
    // Along R, limited to 255; then along G; then along B.
    auto alongR = [&](uint32_t ii, uint32_t jj) { return std::min(lerp16(entry(ii, jj, k), entry(ii, jj, k + 1), fk), 255u); };
    const uint32_t w0 = lerp16(alongR(i, j), alongR(i, j + 1), fj);
    const uint32_t w1 = lerp16(alongR(i + 1, j), alongR(i + 1, j + 1), fj);
    return static_cast<uint8_t>(lerp16(w0, w1, fi));
}

size_t pixelCount(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

void applyLut3dRef(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height)
{
    const size_t n = pixelCount(width, height);
    for (size_t p = 0; p < n; ++p) {
        const uint8_t px[3] = {src[3 * p], src[3 * p + 1], src[3 * p + 2]};
        for (uint32_t c = 0; c < 3; ++c) {
            dst[3 * p + c] = lookup(table, 4, c, px);
        }
    }
}

void applyLut3dGreyRef(const uint8_t *src, uint8_t *dst, const uint8_t *table, int32_t width, int32_t height)
{
    const size_t n = pixelCount(width, height);
    for (size_t p = 0; p < n; ++p) {
        const uint8_t px[3] = {src[3 * p], src[3 * p + 1], src[3 * p + 2]};
        dst[p] = lookup(table, 1, 0, px);
    }
}

}  // namespace zelto
