// The reference of the band add-back: the upscaled rows written in small pieces on the
// stack, then the reference formula. In scalar builds, the band kernel itself.
#include <algorithm>

#include "output/add_back.h"

namespace zelto {

void addBackBandRef(const RowUpscale &u1, const RowUpscale &u2, const RowUpscale *weight, const BandRows &rows,
                    int32_t from, int32_t to)
{
    constexpr int32_t kChunk = 64;
    uint8_t a[kChunk], b[kChunk], w[kChunk];
    for (int32_t r = 0; r < rows.count; ++r) {
        const int16_t *taps = rows.taps + static_cast<size_t>(r) * kBandTaps;
        const uint8_t *s = rows.s + static_cast<size_t>(r) * rows.sStride;
        uint8_t *out = rows.out + static_cast<size_t>(r) * rows.outStride;
        for (int32_t x = from; x < to; x += kChunk) {
            const int32_t end = std::min(to, x + kChunk);
            u1.writeRow(x, end, taps[1] / 128, a);
            u2.writeRow(x, end, taps[3] / 128, b);
            if (weight != nullptr) {
                weight->writeRow(x, end, taps[5] / 128, w);
            }
            addBackRowRef(s + x, a, b, weight != nullptr ? w : nullptr, out + x, end - x);
        }
    }
}

}  // namespace zelto
