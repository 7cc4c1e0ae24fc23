/*
 * Computes the blur and the blend one pixel at a time. The blend also handles the last count % 16
 * pixels of the vector guidedBlend, so its rounding must match the vector path byte for byte.
 */
#include <algorithm>
#include <cstddef>

#include "aiskin/guided_kernels.h"

namespace zelto {

void guidedBlurRef(const uint8_t *luma, const uint8_t *contrast, uint8_t *out, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint16_t s = 0;
            uint32_t v = 0;
            for (int32_t wy = std::max(0, y - 4); wy <= std::min(h - 1, y + 4); ++wy) {
                for (int32_t wx = std::max(0, x - 4); wx <= std::min(w - 1, x + 4); ++wx) {
                    const ptrdiff_t p = static_cast<ptrdiff_t>(wy) * w + wx;
                    const uint32_t weight = 255u - contrast[p];
                    s = static_cast<uint16_t>(s + weight);
                    v += weight * luma[p];
                }
            }
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            // s is 0 only when the whole window has contrast 255. Adding s / 2 rounds to nearest:
            // weights 255 and 85 on lumas 100 and 201 give (42585 + 170) / 340 = 125.
            out[i] = s == 0 ? luma[i] : static_cast<uint8_t>((v + s / 2) / s);
        }
    }
}

void guidedBlendRef(const uint8_t *luma, const uint8_t *blur, const uint8_t *skin, const uint8_t *alpha,
                    uint8_t *out, uint8_t *detailWeight, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t d = skin[i] * alpha[i] / 255u;
        const uint32_t v = blur[i] * d + (255u - d) * luma[i];  // at most 255 * 255
        out[i] = static_cast<uint8_t>((v + 127) / 255);
        detailWeight[i] = static_cast<uint8_t>(255u - d);
    }
}

}  // namespace zelto
