// Guided soften kernels. The footprint mean: on Arm, where every footprint is 8 columns wide,
// the rows' bytes summed pairwise in registers, 64 columns per step, and the means taken 8 at
// a time; otherwise each small row's column sums added 16 columns per step, then summed
// footprint by footprint. The detail weight 16 bytes per step.
#include "aiskin/guided_kernels.h"

#include <algorithm>
#include <cstddef>

#ifndef ZELTO_FORCE_SCALAR

#include "image/neon.h"

namespace zelto {
namespace {

// Source rows of one small row whose sums fit the 16-bit lanes: a column's sum, and in the
// direct path the sum of 8 columns, stays below 2^16.
constexpr int32_t kMaxColumnRows = 257;
constexpr int32_t kMaxBlockRows = 32;
// The pairwise additions are single instructions on Arm; other processors' baseline vector
// units (through the translation) take the column sums, which widen and add plainly.
#if defined(__aarch64__)
constexpr bool kPairwiseSums = true;
#else
constexpr bool kPairwiseSums = false;
#endif

// columnSums[x] = the sum of column x over `rows` rows from src, 16 columns per step with the
// rows added in registers.
void sumColumns(const uint8_t *src, int32_t srcStride, int32_t rows, int32_t srcW, uint16_t *columnSums)
{
    int32_t x = 0;
    for (; x + 16 <= srcW; x += 16) {
        uint16x8_t lo = vdupq_n_u16(0), hi = vdupq_n_u16(0);
        const uint8_t *p = src + x;
        for (int32_t y = 0; y < rows; ++y, p += srcStride) {
            const uint8x16_t v = vld1q_u8(p);
            lo = vaddw_u8(lo, vget_low_u8(v));
            hi = vaddw_u8(hi, vget_high_u8(v));
        }
        vst1q_u16(columnSums + x, lo);
        vst1q_u16(columnSums + x + 8, hi);
    }
    for (; x < srcW; ++x) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < rows; ++y) {
            sum += src[static_cast<ptrdiff_t>(y) * srcStride + x];
        }
        columnSums[x] = static_cast<uint16_t>(sum);
    }
}

// (sum + n / 2) / n for eight sums, as trunc((sum + n / 2 + 0.5) / n) with the reciprocal of
// n in single precision: the true quotient lies at least 0.5 / n from the integers on either
// side, and the float error of a quotient below 256 stays under 1e-4 (n <= 256 here).
inline uint8x8_t roundedMeans(uint16x8_t sums, float32x4_t offset, float32x4_t reciprocal)
{
    const float32x4_t lo = vcvtq_f32_u32(vmovl_u16(vget_low_u16(sums)));
    const float32x4_t hi = vcvtq_f32_u32(vmovl_u16(vget_high_u16(sums)));
    const uint32x4_t qLo = vcvtq_u32_f32(vmulq_f32(vaddq_f32(lo, offset), reciprocal));
    const uint32x4_t qHi = vcvtq_u32_f32(vmulq_f32(vaddq_f32(hi, offset), reciprocal));
    return vmovn_u16(vcombine_u16(vmovn_u32(qLo), vmovn_u32(qHi)));
}

// One small row whose footprints are 8 columns wide (srcW = 8 w), 8 small pixels per step:
// the rows' bytes are added pairwise into 16-bit lanes, then pairs to quads to eights.
// Returns the small pixels done (a multiple of 8).
int32_t blockRow(const uint8_t *src, int32_t srcStride, int32_t rows, int32_t w, uint8_t *out)
{
    const uint32_t count = 8u * static_cast<uint32_t>(rows);
    const float32x4_t offset = vdupq_n_f32(static_cast<float>(count / 2) + 0.5f);
    const float32x4_t reciprocal = vdupq_n_f32(1.0f / static_cast<float>(count));
    int32_t i = 0;
    for (; i + 8 <= w; i += 8) {
        uint16x8_t a0 = vdupq_n_u16(0), a1 = a0, a2 = a0, a3 = a0;
        const uint8_t *p = src + 8 * i;
        for (int32_t y = 0; y < rows; ++y, p += srcStride) {
            const uint8x16x4_t v = vld1q_u8_x4(p);
            a0 = vpadalq_u8(a0, v.val[0]);
            a1 = vpadalq_u8(a1, v.val[1]);
            a2 = vpadalq_u8(a2, v.val[2]);
            a3 = vpadalq_u8(a3, v.val[3]);
        }
        const uint16x8_t eights = vpaddq_u16(vpaddq_u16(a0, a1), vpaddq_u16(a2, a3));
        vst1_u8(out + i, roundedMeans(eights, offset, reciprocal));
    }
    return i;
}

// One small row of any footprints from the column sums of its rows.
void footprintRow(const uint16_t *columnSums, int32_t srcW, int32_t rows, int32_t w, uint8_t *out)
{
    for (int32_t i = 0; i < w; ++i) {
        const int32_t x0 = std::min(i * srcW / w, srcW - 1), x1 = std::max(x0 + 1, (i + 1) * srcW / w);
        uint32_t sum = 0;
        for (int32_t x = x0; x < x1; ++x) {
            sum += columnSums[x];
        }
        const uint32_t count = static_cast<uint32_t>((x1 - x0) * rows);
        out[i] = static_cast<uint8_t>((sum + count / 2) / count);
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
              int32_t h, uint16_t *columnSums)
{
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y0 = std::min(j * srcH / h, srcH - 1), y1 = std::max(y0 + 1, (j + 1) * srcH / h);
        const int32_t rows = y1 - y0;
        const uint8_t *first = src + static_cast<ptrdiff_t>(y0) * srcStride;
        uint8_t *row = out + static_cast<ptrdiff_t>(j) * w;
        if (kPairwiseSums && srcW == 8 * w && rows <= kMaxBlockRows) {
            // The last small pixels, fewer than 8, are the same footprints of a narrower frame.
            const int32_t done = blockRow(first, srcStride, rows, w, row);
            if (done < w) {
                areaMeanRef(first + 8 * done, srcStride, 8 * (w - done), rows, row + done, w - done, 1);
            }
        } else if (rows <= kMaxColumnRows) {
            sumColumns(first, srcStride, rows, srcW, columnSums);
            footprintRow(columnSums, srcW, rows, w, row);
        } else {
            // The small row alone, as a one-row picture of its own source rows.
            areaMeanRef(first, srcStride, srcW, rows, row, w, 1);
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
              int32_t h, uint16_t *)
{
    areaMeanRef(src, srcStride, srcW, srcH, out, w, h);
}

void guidedDetailWeight(const uint8_t *skin, const uint8_t *alpha, uint8_t *detailWeight, int32_t count)
{
    guidedDetailWeightRef(skin, alpha, detailWeight, count);
}

}  // namespace zelto

#endif
