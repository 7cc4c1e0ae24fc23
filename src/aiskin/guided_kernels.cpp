// Guided soften kernels: the blur with running window sums (each column's sum over the nine
// rows is updated by one row in and one out per output row, each row's window by one column
// in and one out per pixel), the blend 16 bytes per step on the vector unit.
#include "aiskin/guided_kernels.h"

#include <cstddef>

#ifndef ZELTO_FORCE_SCALAR

#include "image/divide255.h"

namespace zelto {
namespace {

constexpr int32_t kRadius = 4;

// Adds (add true) or removes one luma row's weights and weighted values to the column sums.
void accumulateRow(const uint8_t *luma, const uint8_t *contrast, int32_t w, uint32_t *sums,
                   uint32_t *values, bool add)
{
    for (int32_t x = 0; x < w; ++x) {
        const uint32_t weight = 255u - contrast[x];
        if (add) {
            sums[x] += weight;
            values[x] += weight * luma[x];
        } else {
            sums[x] -= weight;
            values[x] -= weight * luma[x];
        }
    }
}

void blurRow(const uint8_t *luma, const uint32_t *sums, const uint32_t *values, uint8_t *out, int32_t w)
{
    uint32_t s = 0, v = 0;
    for (int32_t x = 0; x < kRadius && x < w; ++x) {
        s += sums[x];
        v += values[x];
    }
    for (int32_t x = 0; x < w; ++x) {
        if (x + kRadius < w) {
            s += sums[x + kRadius];
            v += values[x + kRadius];
        }
        if (x - kRadius - 1 >= 0) {
            s -= sums[x - kRadius - 1];
            v -= values[x - kRadius - 1];
        }
        // The weight sum is at most 81 * 255 and fits the 16 bits it is held in.
        out[x] = s == 0 ? luma[x] : static_cast<uint8_t>((v + s / 2) / s);
    }
}

// d = skin * alpha / 255 exactly, as (x + (x >> 8) + 1) >> 8 for x <= 65025.
inline uint8x8_t divide255(uint8x8_t skin, uint8x8_t alpha)
{
    const uint16x8_t x = vmull_u8(skin, alpha);
    return vshrn_n_u16(vaddq_u16(vsraq_n_u16(x, x, 8), vdupq_n_u16(1)), 8);
}

// (blur * d + (255 - d) * luma) / 255 rounded.
inline uint8x8_t blendHalf(uint8x8_t luma, uint8x8_t blur, uint8x8_t d)
{
    return divide255Rounded(vmlal_u8(vmull_u8(blur, d), vmvn_u8(d), luma));
}

}  // namespace

void guidedBlur(const uint8_t *luma, const uint8_t *contrast, uint8_t *out, int32_t w, int32_t h,
                uint32_t *columnSums)
{
    uint32_t *sums = columnSums;
    uint32_t *values = columnSums + w;
    for (int32_t x = 0; x < 2 * w; ++x) {
        columnSums[x] = 0;
    }
    for (int32_t y = 0; y < kRadius && y < h; ++y) {
        accumulateRow(luma + static_cast<ptrdiff_t>(y) * w, contrast + static_cast<ptrdiff_t>(y) * w, w, sums,
                      values, true);
    }
    for (int32_t y = 0; y < h; ++y) {
        const int32_t in = y + kRadius, outRow = y - kRadius - 1;
        if (in < h) {
            accumulateRow(luma + static_cast<ptrdiff_t>(in) * w, contrast + static_cast<ptrdiff_t>(in) * w, w,
                          sums, values, true);
        }
        if (outRow >= 0) {
            accumulateRow(luma + static_cast<ptrdiff_t>(outRow) * w,
                          contrast + static_cast<ptrdiff_t>(outRow) * w, w, sums, values, false);
        }
        blurRow(luma + static_cast<ptrdiff_t>(y) * w, sums, values, out + static_cast<ptrdiff_t>(y) * w, w);
    }
}

void guidedBlend(const uint8_t *luma, const uint8_t *blur, const uint8_t *skin, const uint8_t *alpha,
                 uint8_t *out, uint8_t *detailWeight, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint8x16_t l = vld1q_u8(luma + i), b = vld1q_u8(blur + i);
        const uint8x16_t s = vld1q_u8(skin + i), a = vld1q_u8(alpha + i);
        const uint8x8_t dLo = divide255(vget_low_u8(s), vget_low_u8(a));
        const uint8x8_t dHi = divide255(vget_high_u8(s), vget_high_u8(a));
        const uint8x8_t lo = blendHalf(vget_low_u8(l), vget_low_u8(b), dLo);
        const uint8x8_t hi = blendHalf(vget_high_u8(l), vget_high_u8(b), dHi);
        vst1q_u8(out + i, vcombine_u8(lo, hi));
        vst1q_u8(detailWeight + i, vmvnq_u8(vcombine_u8(dLo, dHi)));
    }
    guidedBlendRef(luma + i, blur + i, skin + i, alpha + i, out + i, detailWeight + i, count - i);
}

}  // namespace zelto

#else

namespace zelto {

void guidedBlur(const uint8_t *luma, const uint8_t *contrast, uint8_t *out, int32_t w, int32_t h, uint32_t *)
{
    guidedBlurRef(luma, contrast, out, w, h);
}

void guidedBlend(const uint8_t *luma, const uint8_t *blur, const uint8_t *skin, const uint8_t *alpha,
                 uint8_t *out, uint8_t *detailWeight, int32_t count)
{
    guidedBlendRef(luma, blur, skin, alpha, out, detailWeight, count);
}

}  // namespace zelto

#endif
