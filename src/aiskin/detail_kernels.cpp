// Detail kernels on the vector unit, 16 bytes per step.
#include "aiskin/detail_kernels.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstddef>

#include "image/neon.h"

#if !defined(__aarch64__)
#include <xmmintrin.h>
#endif

namespace zelto {
namespace {

// The 16-bit lanes of the low or high 8 bytes of v, by a zip with zero (or with itself, for
// a mask, so that 0xFF becomes 0xFFFF).
inline uint16x8_t lowWide(uint8x16_t v, uint8x16_t with) { return vreinterpretq_u16_u8(vzip1q_u8(v, with)); }
inline uint16x8_t highWide(uint8x16_t v, uint8x16_t with) { return vreinterpretq_u16_u8(vzip2q_u8(v, with)); }

// t (u - l) / 128 rounded, halves away from zero, for 8 lanes in 16 bits: the magnitude
// p = t |u - l| fits 16 bits unsigned and is rounded, (p + 64) >> 7, then takes the sign.
inline int16x8_t change8(uint16x8_t t, uint16x8_t magnitude, uint16x8_t negative)
{
    const int16x8_t q = vreinterpretq_s16_u16(vrshrq_n_u16(vmulq_u16(t, magnitude), 7));
    return vbslq_s16(negative, vnegq_s16(q), q);
}

inline uint8x16_t addBack16(uint8x16_t u, uint8x16_t l, uint8x16_t t, uint8x16_t o)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    const uint8x16_t magnitude = vabdq_u8(u, l);
    const uint8x16_t negative = vcltq_u8(u, l);
    const int16x8_t lo = vaddq_s16(vreinterpretq_s16_u16(lowWide(o, zero)),
                                   change8(lowWide(t, zero), lowWide(magnitude, zero), lowWide(negative, negative)));
    const int16x8_t hi = vaddq_s16(vreinterpretq_s16_u16(highWide(o, zero)),
                                   change8(highWide(t, zero), highWide(magnitude, zero), highWide(negative, negative)));
    return vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi));
}

// a / b correctly rounded in every lane: the division instruction of the Arm vector unit, and
// the same instruction of SSE where the translation has none.
inline float32x4_t divide4(float32x4_t a, float32x4_t b)
{
#if defined(__aarch64__)
    return vdivq_f32(a, b);
#else
    return simde_float32x4_from_m128(_mm_div_ps(simde_float32x4_to_m128(a), simde_float32x4_to_m128(b)));
#endif
}

// floor(num / den) for 4 lanes, exact for num 0..2^16 - 1 and den 1..256, by one correctly
// rounded division in single precision, truncated. Proof: let q = floor(num / den) and
// r = num - q den. q is a float and num / den >= q, so the rounded quotient is at least q; if
// r = 0 it is q. Otherwise den >= 2, so q + 1 <= 2^15, where neighbouring floats lie at most
// 2^-9 apart: y = q + 1 - 2^-9 is a float, and num / den <= q + 1 - 1 / den <= q + 1 - 2^-8 is
// nearer to y than to q + 1, so the rounding stays at most y and the truncation gives q.
// Signed conversions, as the values lie far below 2^31: SSE2 has those and not the unsigned ones.
inline int32x4_t quotient4(int32x4_t num, int32x4_t den)
{
    return vcvtq_s32_f32(divide4(vcvtq_f32_s32(num), vcvtq_f32_s32(den)));
}

inline int32x4_t lowWide32(uint16x8_t v) { return vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(v))); }
inline int32x4_t highWide32(uint16x8_t v) { return vreinterpretq_s32_u32(vmovl_high_u16(v)); }

// floor(num / den) for 8 lanes of 16 bits, den 1..256.
inline uint16x8_t quotient8(uint16x8_t num, uint16x8_t den)
{
    const int32x4_t lo = quotient4(lowWide32(num), lowWide32(den));
    const int32x4_t hi = quotient4(highWide32(num), highWide32(den));
    return vuzp1q_u16(vreinterpretq_u16_s32(lo), vreinterpretq_u16_s32(hi));
}

// The cap of 8 lanes of texture before and after, in 16 bits: (base + boost) (after + 1) is at
// most 166 * 256.
inline uint16x8_t detailCap8(uint16x8_t before, uint16x8_t after, uint16x8_t base, uint16x8_t top)
{
    const uint16x8_t one = vdupq_n_u16(1), plain = vdupq_n_u16(kPlainTexture);
    const uint16x8_t boost =
        vminq_u16(vsubq_u16(top, base), vmulq_u16(vqsubq_u16(before, plain), vdupq_n_u16(kBoostPerTexture)));
    const uint16x8_t num = vmulq_u16(vaddq_u16(base, boost), vaddq_u16(after, one));
    return vminq_u16(top, quotient8(num, vaddq_u16(before, one)));
}

}  // namespace

void absDifference(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        vst1q_u8(out + x, vabdq_u8(vld1q_u8(a + x), vld1q_u8(b + x)));
    }
    absDifferenceRef(a + x, b + x, out + x, count - x);
}

void limitDetailWeight(uint8_t *weight, const uint8_t *before, const uint8_t *after, uint8_t base, uint8_t top,
                       int32_t count)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    const uint16x8_t wideBase = vdupq_n_u16(base), wideTop = vdupq_n_u16(top);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t b = vld1q_u8(before + x), a = vld1q_u8(after + x);
        const uint16x8_t lo = detailCap8(lowWide(b, zero), lowWide(a, zero), wideBase, wideTop);
        const uint16x8_t hi = detailCap8(highWide(b, zero), highWide(a, zero), wideBase, wideTop);
        vst1q_u8(weight + x, vminq_u8(vld1q_u8(weight + x), vcombine_u8(vmovn_u16(lo), vmovn_u16(hi))));
    }
    limitDetailWeightRef(weight + x, before + x, after + x, base, top, count - x);
}

void rawDetailWeight(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                     int32_t afterStride, uint8_t *out, int32_t w, int32_t h, uint8_t top)
{
    const uint8x16_t most = vdupq_n_u8(166), cap = vdupq_n_u8(top);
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
            vst1q_u8(o + x, vminq_u8(vqsubq_u8(most, d32), cap));
        }
        rawDetailWeightRef(b + x, beforeStride, a + x, afterStride, o + x, w - x, 1, top);
    }
}

void addBackDetailRow(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        vst1q_u8(o + x, addBack16(vld1q_u8(u + x), vld1q_u8(l + x), vld1q_u8(t + x), vld1q_u8(o + x)));
    }
    addBackDetailRowRef(u + x, l + x, t + x, o + x, count - x);
}

}  // namespace zelto

#else

namespace zelto {

void rawDetailWeight(const uint8_t *before, int32_t beforeStride, const uint8_t *after,
                     int32_t afterStride, uint8_t *out, int32_t w, int32_t h, uint8_t top)
{
    rawDetailWeightRef(before, beforeStride, after, afterStride, out, w, h, top);
}

void addBackDetailRow(const uint8_t *u, const uint8_t *l, const uint8_t *t, uint8_t *o, int32_t count)
{
    addBackDetailRowRef(u, l, t, o, count);
}

void absDifference(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t count)
{
    absDifferenceRef(a, b, out, count);
}

void limitDetailWeight(uint8_t *weight, const uint8_t *before, const uint8_t *after, uint8_t base, uint8_t top,
                       int32_t count)
{
    limitDetailWeightRef(weight, before, after, base, top, count);
}

}  // namespace zelto

#endif
