// The reference of the band add-back, byte by byte from the formulas. In scalar builds, the
// band kernel itself.
#include <algorithm>

#include "output/add_back.h"

namespace zelto {
namespace {

// u1 + round((s - u1) * k / 16), halves away from zero, with k = (weight + 8) >> 4.
inline int weightedBase(int s, int u1, int weight)
{
    const int p = (s - u1) * ((weight + 8) >> 4);
    return u1 + (p >= 0 ? (p + 8) >> 4 : (p + 7) >> 4);
}

}  // namespace

void addBackBandRef(const RowUpscale &u1, const RowUpscale &change, const RowUpscale *weight, const BandRows &rows,
                    int32_t from, int32_t to)
{
    constexpr int32_t kChunk = 64;
    uint8_t a[kChunk], w[kChunk];
    for (int32_t r = 0; r < rows.count; ++r) {
        const int16_t *taps = rows.taps + static_cast<size_t>(r) * kBandTaps;
        const int wy = taps[3] / 128;
        const uint8_t *s = rows.s + static_cast<size_t>(r) * rows.sStride;
        uint8_t *out = rows.out + static_cast<size_t>(r) * rows.outStride;
        for (int32_t x = from; x < to; x += kChunk) {
            const int32_t end = std::min(to, x + kChunk);
            if (weight != nullptr) {
                u1.writeRow(x, end, taps[1] / 128, a);
                weight->writeRow(x, end, taps[5] / 128, w);
            }
            for (int32_t i = x; i < end; ++i) {
                const int e0 = change.changeTop()[i], e1 = change.changeBottom()[i];
                const int c = (256 * e0 + wy * (e1 - e0) + 128) >> 8;
                const int b = weight != nullptr ? weightedBase(s[i], a[i - x], w[i - x]) : s[i];
                out[i] = static_cast<uint8_t>(std::clamp(b + c, 0, 255));
            }
        }
    }
}

}  // namespace zelto
