/*
 * Integer loops compute each output byte directly from its source bytes and keep no state between
 * calls, so neither function relies on the other.
 */
#include <algorithm>
#include <cstddef>

#include "aiskin/guided_kernels.h"

namespace zelto {

void areaMeanRef(const uint8_t *src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t *out, int32_t w,
                 int32_t h)
{
    for (int32_t j = 0; j < h; ++j) {
        // With srcH = 2 and h = 4, row 0 would end at 2 / 4 = 0; the max lifts that to 1, so count
        // is never zero.
        const int32_t y0 = std::min(j * srcH / h, srcH - 1), y1 = std::max(y0 + 1, (j + 1) * srcH / h);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x0 = std::min(i * srcW / w, srcW - 1), x1 = std::max(x0 + 1, (i + 1) * srcW / w);
            uint32_t sum = 0;
            for (int32_t y = y0; y < y1; ++y) {
                for (int32_t x = x0; x < x1; ++x) {
                    sum += src[static_cast<ptrdiff_t>(y) * srcStride + x];
                }
            }
            const uint32_t count = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            // Half the count rounds to nearest: sum 10 over 4 gives 12 / 4 = 3.
            out[static_cast<ptrdiff_t>(j) * w + i] = static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
}

void guidedDetailWeightRef(const uint8_t *skin, const uint8_t *alpha, uint8_t *detailWeight, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // The quotient is at most 65025 / 255 = 255, so the unsigned subtraction cannot wrap; 128
        // and 128 give 255 - 64 = 191.
        detailWeight[i] = static_cast<uint8_t>(255u - skin[i] * alpha[i] / 255u);
    }
}

}  // namespace zelto
