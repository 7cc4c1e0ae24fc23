// Detail kernels on the vector unit, 16 bytes per step.
#include "aiskin/detail_kernels.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstddef>

#include "image/neon.h"

namespace zelto {
namespace {

// o + (t * d >> 7) for four lanes: the product (up to +-42,330) is kept in 32 bits and
// shifted arithmetically, which rounds toward minus infinity.
inline int32x4_t addScaled(int16x4_t o, int16x4_t t, int16x4_t d)
{
    return vaddw_s16(vshrq_n_s32(vmull_s16(t, d), 7), o);
}

inline int16x8_t widen(uint8x8_t v) { return vreinterpretq_s16_u16(vmovl_u8(v)); }

// The eight output bytes of one half of a 16-byte group.
inline uint8x8_t addBackHalf(uint8x8_t u, uint8x8_t l, uint8x8_t t, uint8x8_t o)
{
    const int16x8_t d = vreinterpretq_s16_u16(vsubl_u8(u, l));
    const int16x8_t tw = widen(t), ow = widen(o);
    const int32x4_t lo = addScaled(vget_low_s16(ow), vget_low_s16(tw), vget_low_s16(d));
    const int32x4_t hi = addScaled(vget_high_s16(ow), vget_high_s16(tw), vget_high_s16(d));
    return vqmovun_s16(vcombine_s16(vqmovn_s32(lo), vqmovn_s32(hi)));
}

}  // namespace

void rawDetailWeight(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                     int32_t afterStride, uint8_t *out, int32_t w, int32_t h)
{
    const uint8x16_t top = vdupq_n_u8(166);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *b = before + static_cast<ptrdiff_t>(y) * beforeStride;
        const uint8_t *a = after + static_cast<ptrdiff_t>(y) * afterStride;
        uint8_t *o = out + static_cast<ptrdiff_t>(y) * w;
        int32_t x = 0;
        for (; x + 16 <= w; x += 16) {
            // Differences from 6 up give 0 whatever their size, so they are capped at 7 (224)
            // before the shift, which then cannot overflow a byte.
            const uint8x16_t d = vminq_u8(vabdq_u8(vld1q_u8(b + x), vld1q_u8(a + x)), vdupq_n_u8(7));
            const uint8x16_t d32 = vshlq_n_u8(d, 5);
            vst1q_u8(o + x, vqsubq_u8(top, d32));
        }
        rawDetailWeightRef(b + x, beforeStride, a + x, afterStride, o + x, w - x, 1);
    }
}

void addBackDetailRow(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t uv = vld1q_u8(u + x), lv = vld1q_u8(l + x), tv = vld1q_u8(t + x), ov = vld1q_u8(o + x);
        const uint8x8_t lo = addBackHalf(vget_low_u8(uv), vget_low_u8(lv), vget_low_u8(tv), vget_low_u8(ov));
        const uint8x8_t hi = addBackHalf(vget_high_u8(uv), vget_high_u8(lv), vget_high_u8(tv), vget_high_u8(ov));
        vst1q_u8(o + x, vcombine_u8(lo, hi));
    }
    // The rest of the row divides, rounding toward zero.
    for (; x < count; ++x) {
        const int q = t[x] * (u[x] - l[x]) / 128;
        const int v = o[x] + q;
        o[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

}  // namespace zelto

#else

namespace zelto {

void rawDetailWeight(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                     int32_t afterStride, uint8_t *out, int32_t w, int32_t h)
{
    rawDetailWeightRef(before, beforeStride, after, afterStride, out, w, h);
}

void addBackDetailRow(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count)
{
    addBackDetailRowRef(u, l, t, o, count);
}

}  // namespace zelto

#endif
