// Kernels of the local face corrections on the vector unit, 16 bytes per step.
#include "aiskin/spot_kernels.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstddef>

#include "image/divide255.h"
#include "image/neon.h"

namespace zelto {

// Works row by row, reading 2 * w columns and 2 * h rows of the source. Widening pairwise adds put
// the four bytes of a block in one 16-bit lane, where the largest sum, 1020, fits.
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
            // The rounding narrow adds 2 before shifting: a block of 10, 11, 12, 13 sums to 46 and
            // gives 12.
            vst1q_u8(o + x, vcombine_u8(vrshrn_n_u16(lo, 2), vrshrn_n_u16(hi, 2)));
        }
        // The last 0 to 15 columns go in as a plane one row high; srcStride still leads to the
        // block's second row.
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
            // The pairwise minimum keeps the order of its inputs, pairs of the first vector in the
            // low half, so no reshuffling is needed before the two rows are combined.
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
        // Saturating subtraction leaves 0 where the pixel is brighter than its background or
        // within the threshold, where plain bytes would wrap to a large depth. Background 120,
        // luma 110 and threshold 9 leave 1, a depth of 128. The cap at 2 must precede the
        // multiplication, since 4 * 64 would wrap to 0.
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
        // The distance is taken without sign and its direction is chosen at the end, so rounding
        // is the same both ways: with amount 128, row 100 goes to 102 for target 103 and to 98 for
        // target 97.
        const uint8x16_t distance = vabdq_u8(t, r);
        const uint8x8_t lo = vmovn_u16(vrshrq_n_u16(vmull_u8(vget_low_u8(a), vget_low_u8(distance)), 8));
        const uint8x8_t hi = vmovn_u16(vrshrq_n_u16(vmull_u8(vget_high_u8(a), vget_high_u8(distance)), 8));
        const uint8x16_t q = vcombine_u8(lo, hi);
        // q is never more than the distance, so neither the subtraction nor the addition can wrap
        // in the lanes that are selected.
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
        // The rounding shift turns sixteenths into whole levels: 8 gives 1, -8 gives 0 and -9
        // gives -1.
        const int16x8_t qlo = vrshrq_n_s16(vld1q_s16(offset + x), 4);
        const int16x8_t qhi = vrshrq_n_s16(vld1q_s16(offset + x + 8), 4);
        // The shifted offsets lie within -2048..2048, so the sums fit 16 bits, and the unsigned
        // narrowing then clamps them to 0..255.
        vst1q_u8(row + x, vcombine_u8(vqmovun_s16(vqaddq_s16(lo, qlo)), vqmovun_s16(vqaddq_s16(hi, qhi))));
    }
    addOffsetRowRef(offset + x, row + x, count - x);
}

}  // namespace zelto

#else

namespace zelto {

// With ZELTO_FORCE_SCALAR the reference gets all h rows in one call and steps through them itself,
// instead of one row tail at a time.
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

}  // namespace zelto

#endif
