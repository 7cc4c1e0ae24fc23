/*
 * Adds the weighted difference s - u1 to u2 byte by byte, clamped to 0..255.
 */
#include <algorithm>

#include "output/add_back.h"

namespace zelto {

void addBackRowRef(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                   int32_t n)
{
    for (int32_t x = 0; x < n; ++x) {
        int d = s[x] - u1[x];
        if (weight != nullptr) {
            const int p = d * ((weight[x] + 8) >> 4);
            // p = -24 gives (-24 + 7) >> 4 = -2; adding 8 would give -1.
            d = p >= 0 ? (p + 8) >> 4 : (p + 7) >> 4;  // p / 16, halves away from zero
        }
        out[x] = static_cast<uint8_t>(std::clamp(u2[x] + d, 0, 255));
    }
}

}  // namespace zelto
