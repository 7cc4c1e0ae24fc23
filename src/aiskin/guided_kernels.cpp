// Guided soften kernels: the footprint mean with the column sums of each small row's source
// rows added 16 bytes per step on the vector unit, then summed footprint by footprint; the
// detail weight 16 bytes per step.
#include "aiskin/guided_kernels.h"

#include <algorithm>
#include <cstddef>

#ifndef ZELTO_FORCE_SCALAR

#include "image/neon.h"

namespace zelto {
namespace {

// sums[x] += row[x] for n bytes.
void addRow(const uint8_t *row, uint32_t *sums, int32_t n)
{
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const uint8x16_t v = vld1q_u8(row + x);
        const uint16x8_t lo = vmovl_u8(vget_low_u8(v)), hi = vmovl_u8(vget_high_u8(v));
        vst1q_u32(sums + x, vaddw_u16(vld1q_u32(sums + x), vget_low_u16(lo)));
        vst1q_u32(sums + x + 4, vaddw_u16(vld1q_u32(sums + x + 4), vget_high_u16(lo)));
        vst1q_u32(sums + x + 8, vaddw_u16(vld1q_u32(sums + x + 8), vget_low_u16(hi)));
        vst1q_u32(sums + x + 12, vaddw_u16(vld1q_u32(sums + x + 12), vget_high_u16(hi)));
    }
    for (; x < n; ++x) {
        sums[x] += row[x];
    }
}

// d = skin * alpha / 255 exactly, as (x + (x >> 8) + 1) >> 8 for x <= 65025.
inline uint8x8_t divide255(uint8x8_t skin, uint8x8_t alpha)
{
    const uint16x8_t x = vmull_u8(skin, alpha);
    return vshrn_n_u16(vaddq_u16(vsraq_n_u16(x, x, 8), vdupq_n_u16(1)), 8);
}

}  // namespace

void areaMean(const uint8_t *src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t *out, int32_t w,
              int32_t h, uint32_t *columnSums)
{
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y0 = std::min(j * srcH / h, srcH - 1), y1 = std::max(y0 + 1, (j + 1) * srcH / h);
        std::fill(columnSums, columnSums + srcW, 0u);
        for (int32_t y = y0; y < y1; ++y) {
            addRow(src + static_cast<ptrdiff_t>(y) * srcStride, columnSums, srcW);
        }
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x0 = std::min(i * srcW / w, srcW - 1), x1 = std::max(x0 + 1, (i + 1) * srcW / w);
            uint32_t sum = 0;
            for (int32_t x = x0; x < x1; ++x) {
                sum += columnSums[x];
            }
            const uint32_t count = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            out[static_cast<ptrdiff_t>(j) * w + i] = static_cast<uint8_t>((sum + count / 2) / count);
        }
    }
}

void guidedDetailWeight(const uint8_t *skin, const uint8_t *alpha, uint8_t *detailWeight, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16_t s = vld1q_u8(skin + i), a = vld1q_u8(alpha + i);
        const uint8x8_t dLo = divide255(vget_low_u8(s), vget_low_u8(a));
        const uint8x8_t dHi = divide255(vget_high_u8(s), vget_high_u8(a));
        vst1q_u8(detailWeight + i, vmvnq_u8(vcombine_u8(dLo, dHi)));
    }
    guidedDetailWeightRef(skin + i, alpha + i, detailWeight + i, count - i);
}

}  // namespace zelto

#else

namespace zelto {

void areaMean(const uint8_t *src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t *out, int32_t w,
              int32_t h, uint32_t *)
{
    areaMeanRef(src, srcStride, srcW, srcH, out, w, h);
}

void guidedDetailWeight(const uint8_t *skin, const uint8_t *alpha, uint8_t *detailWeight, int32_t count)
{
    guidedDetailWeightRef(skin, alpha, detailWeight, count);
}

}  // namespace zelto

#endif
