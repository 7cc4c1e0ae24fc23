#include <algorithm>

#include "output/add_back.h"

namespace zelto {

void addBackRowRef(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                   int32_t n)
{
    for (int32_t x = 0; x < n; ++x) {
        int d = s[x] - u1[x];
        if (weight != nullptr) {
            d = (d * (weight[x] >> 4)) >> 4;  // arithmetic shift: rounds toward minus infinity
        }
        out[x] = static_cast<uint8_t>(std::clamp(u2[x] + d, 0, 255));
    }
}

void addBackUpscaledTail(const RowUpscale &u1, const RowUpscale &u2, const FinishRow &row, int32_t from, int32_t n)
{
    constexpr int32_t kChunk = 64;
    uint8_t a[kChunk], b[kChunk];
    for (int32_t x = from; x < n; x += kChunk) {
        const int32_t end = std::min(n, x + kChunk);
        u1.writeRow(x, end, row.wy1, a);
        u2.writeRow(x, end, row.wy2, b);
        addBackRowRef(row.s + x, a, b, row.weight != nullptr ? row.weight + x : nullptr, row.out + x, end - x);
    }
}

}  // namespace zelto
