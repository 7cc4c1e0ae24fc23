/*
 * Scalar forms of the three soften kernels, which finish the up to 15 elements left by the vector
 * loops and do all the work under ZELTO_FORCE_SCALAR, so their rounding and caps must match the
 * vector code byte for byte.
 */
#include <algorithm>
#include <cstdlib>

#include "aiskin/soften_kernels.h"

namespace zelto {

void edgeLookupRef(const uint8_t *a, const uint8_t *b, const uint8_t *table, uint8_t *out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        out[i] = table[std::abs(a[i] - b[i])];
    }
}

void softenStrengthRef(const uint8_t *contrast, const uint8_t *edge, int32_t scale, uint8_t floor, uint8_t *out,
                       int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int c = contrast[i];
        const int e = edge[i];
        const int g = 255 - std::min(255, c + c / 4);
        const int a = std::min(255, 2 * std::max(0, e - std::min(255, 2 * c)));
        // With c = 180, e = 200, floor 0: g = 30, a = 0, v = 90 + 3 = 93, and scale 64 gives 46.
        const int v = std::max<int>(floor, std::min(255, 3 * g + g / 8 + a));
        out[i] = static_cast<uint8_t>(std::min(255, (v * scale) >> 7));
    }
}

void blendNetOutputRef(const uint8_t *alpha, const uint8_t *soften, const uint8_t *face,
                       const uint8_t *netOut, uint8_t *bgr, int32_t pixels)
{
    for (int32_t i = 0; i < pixels; ++i) {
        const int w = std::min({alpha[i], soften[i], face[i]});
        for (int c = 3 * i; c < 3 * i + 3; ++c) {
            bgr[c] = static_cast<uint8_t>((netOut[c] * w + bgr[c] * (255 - w) + 127) / 255);
        }
    }
}

}  // namespace zelto
