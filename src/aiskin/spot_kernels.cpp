// Kernels of the local face corrections on the vector unit, 16 bytes per step.
#include "aiskin/spot_kernels.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstddef>

#include "image/divide255.h"
#include "image/neon.h"

namespace zelto {

void halvePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *a = src + static_cast<ptrdiff_t>(2 * y) * srcStride;
        const uint8_t *b = a + srcStride;
        uint8_t *o = dst + static_cast<ptrdiff_t>(y) * dstStride;
        int32_t x = 0;
        for (; x + 16 <= w; x += 16) {
            uint16x8_t lo = vpaddlq_u8(vld1q_u8(a + 2 * x));
            uint16x8_t hi = vpaddlq_u8(vld1q_u8(a + 2 * x + 16));
            lo = vpadalq_u8(lo, vld1q_u8(b + 2 * x));
            hi = vpadalq_u8(hi, vld1q_u8(b + 2 * x + 16));
            vst1q_u8(o + x, vcombine_u8(vrshrn_n_u16(lo, 2), vrshrn_n_u16(hi, 2)));
        }
        halvePlaneRef(a + 2 * x, srcStride, o + x, dstStride, w - x, 1);
    }
}

void minHalvePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *a = src + static_cast<ptrdiff_t>(2 * y) * srcStride;
        const uint8_t *b = a + srcStride;
        uint8_t *o = dst + static_cast<ptrdiff_t>(y) * dstStride;
        int32_t x = 0;
        for (; x + 16 <= w; x += 16) {
            const uint8x16_t top = vpminq_u8(vld1q_u8(a + 2 * x), vld1q_u8(a + 2 * x + 16));
            const uint8x16_t bottom = vpminq_u8(vld1q_u8(b + 2 * x), vld1q_u8(b + 2 * x + 16));
            vst1q_u8(o + x, vminq_u8(top, bottom));
        }
        minHalvePlaneRef(a + 2 * x, srcStride, o + x, dstStride, w - x, 1);
    }
}

void spotWeightRow(const uint8_t *luma, const uint8_t *background, const uint8_t *skin, uint8_t threshold,
                   uint8_t *weight, int32_t count)
{
    const uint8x16_t t = vdupq_n_u8(threshold);
    const uint8x16_t two = vdupq_n_u8(2);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t above = vqsubq_u8(vqsubq_u8(vld1q_u8(background + x), vld1q_u8(luma + x)), t);
        // 0, 128 or 256; the last saturates to 255.
        const uint8x16_t half = vmulq_u8(vminq_u8(above, two), vdupq_n_u8(64));
        const uint8x16_t depth = vqaddq_u8(half, half);
        const uint8x16_t s = vld1q_u8(skin + x);
        const uint8x8_t lo = divide255Rounded(vmull_u8(vget_low_u8(depth), vget_low_u8(s)));
        const uint8x8_t hi = divide255Rounded(vmull_u8(vget_high_u8(depth), vget_high_u8(s)));
        vst1q_u8(weight + x, vcombine_u8(lo, hi));
    }
    spotWeightRowRef(luma + x, background + x, skin + x, threshold, weight + x, count - x);
}

void fillTowardRow(const uint8_t *target, const uint8_t *amount, uint8_t *row, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t r = vld1q_u8(row + x);
        const uint8x16_t t = vld1q_u8(target + x);
        const uint8x16_t a = vld1q_u8(amount + x);
        const uint8x16_t distance = vabdq_u8(t, r);
        const uint8x8_t lo = vmovn_u16(vrshrq_n_u16(vmull_u8(vget_low_u8(a), vget_low_u8(distance)), 8));
        const uint8x8_t hi = vmovn_u16(vrshrq_n_u16(vmull_u8(vget_high_u8(a), vget_high_u8(distance)), 8));
        const uint8x16_t q = vcombine_u8(lo, hi);
        vst1q_u8(row + x, vbslq_u8(vcltq_u8(t, r), vsubq_u8(r, q), vaddq_u8(r, q)));
    }
    fillTowardRowRef(target + x, amount + x, row + x, count - x);
}

void addOffsetRow(const int16_t *offset, uint8_t *row, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t r = vld1q_u8(row + x);
        const int16x8_t lo = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(r)));
        const int16x8_t hi = vreinterpretq_s16_u16(vmovl_u8(vget_high_u8(r)));
        const int16x8_t qlo = vrshrq_n_s16(vld1q_s16(offset + x), 4);
        const int16x8_t qhi = vrshrq_n_s16(vld1q_s16(offset + x + 8), 4);
        vst1q_u8(row + x, vcombine_u8(vqmovun_s16(vqaddq_s16(lo, qlo)), vqmovun_s16(vqaddq_s16(hi, qhi))));
    }
    addOffsetRowRef(offset + x, row + x, count - x);
}

void accumulateProductsRow(const uint8_t *value, const uint8_t *weight, uint32_t *acc, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t v = vld1q_u8(value + x), w = vld1q_u8(weight + x);
        const uint16x8_t lo = vmull_u8(vget_low_u8(v), vget_low_u8(w));
        const uint16x8_t hi = vmull_u8(vget_high_u8(v), vget_high_u8(w));
        vst1q_u32(acc + x, vaddw_u16(vld1q_u32(acc + x), vget_low_u16(lo)));
        vst1q_u32(acc + x + 4, vaddw_u16(vld1q_u32(acc + x + 4), vget_high_u16(lo)));
        vst1q_u32(acc + x + 8, vaddw_u16(vld1q_u32(acc + x + 8), vget_low_u16(hi)));
        vst1q_u32(acc + x + 12, vaddw_u16(vld1q_u32(acc + x + 12), vget_high_u16(hi)));
    }
    accumulateProductsRowRef(value + x, weight + x, acc + x, count - x);
}

void accumulateRow(const uint8_t *weight, uint32_t *acc, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t w = vld1q_u8(weight + x);
        const uint16x8_t lo = vmovl_u8(vget_low_u8(w)), hi = vmovl_u8(vget_high_u8(w));
        vst1q_u32(acc + x, vaddw_u16(vld1q_u32(acc + x), vget_low_u16(lo)));
        vst1q_u32(acc + x + 4, vaddw_u16(vld1q_u32(acc + x + 4), vget_high_u16(lo)));
        vst1q_u32(acc + x + 8, vaddw_u16(vld1q_u32(acc + x + 8), vget_low_u16(hi)));
        vst1q_u32(acc + x + 12, vaddw_u16(vld1q_u32(acc + x + 12), vget_high_u16(hi)));
    }
    accumulateRowRef(weight + x, acc + x, count - x);
}

void slideSumsRow(const uint32_t *enter, const uint32_t *leave, uint32_t *run, uint32_t *out, int32_t count)
{
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const uint32x4_t r = vsubq_u32(vaddq_u32(vld1q_u32(run + x), vld1q_u32(enter + x)), vld1q_u32(leave + x));
        vst1q_u32(run + x, r);
        vst1q_u32(out + x, r);
    }
    slideSumsRowRef(enter + x, leave + x, run + x, out + x, count - x);
}

void maxOfRows(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        vst1q_u8(out + x, vmaxq_u8(vld1q_u8(a + x), vmaxq_u8(vld1q_u8(b + x), vld1q_u8(c + x))));
    }
    maxOfRowsRef(a + x, b + x, c + x, out + x, count - x);
}

// s / 3 for s <= 766 is (s x 21846) >> 16, the doubled product's high half with 10923: the
// excess over a third, s x 2 / 196608, stays below 1/3 of a unit.
void meanOfRows(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t count)
{
    const uint16x8_t one = vdupq_n_u16(1);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16_t va = vld1q_u8(a + x), vb = vld1q_u8(b + x), vc = vld1q_u8(c + x);
        const uint16x8_t lo = vaddq_u16(vaddw_u8(vaddl_u8(vget_low_u8(va), vget_low_u8(vb)), vget_low_u8(vc)), one);
        const uint16x8_t hi = vaddq_u16(vaddw_u8(vaddl_u8(vget_high_u8(va), vget_high_u8(vb)), vget_high_u8(vc)), one);
        const int16x8_t qlo = vqdmulhq_n_s16(vreinterpretq_s16_u16(lo), 10923);
        const int16x8_t qhi = vqdmulhq_n_s16(vreinterpretq_s16_u16(hi), 10923);
        vst1q_u8(out + x, vcombine_u8(vqmovun_s16(qlo), vqmovun_s16(qhi)));
    }
    meanOfRowsRef(a + x, b + x, c + x, out + x, count - x);
}

void splitChromaRow(const uint8_t *row, uint8_t *c0, uint8_t *c1, int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const uint8x16x2_t pairs = vld2q_u8(row + 2 * x);
        vst1q_u8(c0 + x, pairs.val[0]);
        vst1q_u8(c1 + x, pairs.val[1]);
    }
    splitChromaRowRef(row + 2 * x, c0 + x, c1 + x, count - x);
}

void halveChromaRow(const uint8_t *a, const uint8_t *b, uint8_t *c0, uint8_t *c1, int32_t count)
{
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const uint8x16x2_t top = vld2q_u8(a + 4 * x), bottom = vld2q_u8(b + 4 * x);
        vst1_u8(c0 + x, vrshrn_n_u16(vpadalq_u8(vpaddlq_u8(top.val[0]), bottom.val[0]), 2));
        vst1_u8(c1 + x, vrshrn_n_u16(vpadalq_u8(vpaddlq_u8(top.val[1]), bottom.val[1]), 2));
    }
    halveChromaRowRef(a + 4 * x, b + 4 * x, c0 + x, c1 + x, count - x);
}

}  // namespace zelto

#else

namespace zelto {

void halvePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h)
{
    halvePlaneRef(src, srcStride, dst, dstStride, w, h);
}

void minHalvePlane(const uint8_t *src, int32_t srcStride, uint8_t *dst, int32_t dstStride, int32_t w, int32_t h)
{
    minHalvePlaneRef(src, srcStride, dst, dstStride, w, h);
}

void spotWeightRow(const uint8_t *luma, const uint8_t *background, const uint8_t *skin, uint8_t threshold,
                   uint8_t *weight, int32_t count)
{
    spotWeightRowRef(luma, background, skin, threshold, weight, count);
}

void fillTowardRow(const uint8_t *target, const uint8_t *amount, uint8_t *row, int32_t count)
{
    fillTowardRowRef(target, amount, row, count);
}

void addOffsetRow(const int16_t *offset, uint8_t *row, int32_t count) { addOffsetRowRef(offset, row, count); }

void accumulateProductsRow(const uint8_t *value, const uint8_t *weight, uint32_t *acc, int32_t count)
{
    accumulateProductsRowRef(value, weight, acc, count);
}

void accumulateRow(const uint8_t *weight, uint32_t *acc, int32_t count) { accumulateRowRef(weight, acc, count); }

void slideSumsRow(const uint32_t *enter, const uint32_t *leave, uint32_t *run, uint32_t *out, int32_t count)
{
    slideSumsRowRef(enter, leave, run, out, count);
}

void maxOfRows(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t count)
{
    maxOfRowsRef(a, b, c, out, count);
}

void meanOfRows(const uint8_t *a, const uint8_t *b, const uint8_t *c, uint8_t *out, int32_t count)
{
    meanOfRowsRef(a, b, c, out, count);
}

void splitChromaRow(const uint8_t *row, uint8_t *c0, uint8_t *c1, int32_t count)
{
    splitChromaRowRef(row, c0, c1, count);
}

void halveChromaRow(const uint8_t *a, const uint8_t *b, uint8_t *c0, uint8_t *c1, int32_t count)
{
    halveChromaRowRef(a, b, c0, c1, count);
}

}  // namespace zelto

#endif
