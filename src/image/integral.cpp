// Integral image and box mean on the vector unit.
//
// buildIntegral takes 16 bytes per step: prefix sums inside the vector by shifted
// additions, plus the running row sum and the row above. boxMean reads four corners per
// pixel; its interior columns, 16 or 4 at a time, divide with a single-precision
// reciprocal, its border columns with integer division.
#include "image/integral.h"

#ifndef ZELTO_FORCE_SCALAR

#include <algorithm>
#include <cstddef>
#include <cstring>

// The float-to-int conversions below only see values in 0..255, so the translation to
// other vector units can skip its out-of-range and NaN handling.
#define SIMDE_FAST_CONVERSION_RANGE
#define SIMDE_FAST_NANS
#include "image/neon.h"

namespace zelto {
namespace {

// Prefix sums of 16 bytes as two vectors of 8 u16 lanes (each sum stays below 2^16): the
// first step adds each byte's left neighbour within its half while widening, then the lanes
// shifted by 2 and 4 within each half; the upper half finally adds the lower half's total.
struct Prefix16 {
    uint16x8_t lo, hi;
};

inline Prefix16 prefix16(uint8x16_t bytes)
{
    const uint8x16_t left = vreinterpretq_u8_u64(vshlq_n_u64(vreinterpretq_u64_u8(bytes), 8));
    uint16x8_t lo = vaddl_u8(vget_low_u8(bytes), vget_low_u8(left));
    uint16x8_t hi = vaddl_high_u8(bytes, left);
    const uint16x8_t zero = vdupq_n_u16(0);
    lo = vaddq_u16(lo, vextq_u16(zero, lo, 6));
    hi = vaddq_u16(hi, vextq_u16(zero, hi, 6));
    lo = vaddq_u16(lo, vextq_u16(zero, lo, 4));
    hi = vaddq_u16(hi, vextq_u16(zero, hi, 4));
    return {lo, vaddq_u16(hi, vdupq_laneq_u16(lo, 7))};
}

// One row of the integral image: row[x + 1] = (sum of s[0..x]) + above[x + 1]. The running
// sum of the row is the only value carried from one step to the next; it is added to the
// row above before the step's own sums, which widen on the way in.
void integralRow(const uint8_t *s, int w, const int32_t *above, int32_t *row)
{
    row[0] = 0;
    uint32x4_t carry = vdupq_n_u32(0);
    const uint32_t *up = reinterpret_cast<const uint32_t *>(above) + 1;
    uint32_t *out = reinterpret_cast<uint32_t *>(row) + 1;
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const Prefix16 p = prefix16(vld1q_u8(s + x));
        vst1q_u32(out + x, vaddw_u16(vaddq_u32(vld1q_u32(up + x), carry), vget_low_u16(p.lo)));
        vst1q_u32(out + x + 4, vaddw_high_u16(vaddq_u32(vld1q_u32(up + x + 4), carry), p.lo));
        vst1q_u32(out + x + 8, vaddw_u16(vaddq_u32(vld1q_u32(up + x + 8), carry), vget_low_u16(p.hi)));
        vst1q_u32(out + x + 12, vaddw_high_u16(vaddq_u32(vld1q_u32(up + x + 12), carry), p.hi));
        carry = vaddw_u16(carry, vget_low_u16(vdupq_laneq_u16(p.hi, 7)));
    }
    int32_t sum = static_cast<int32_t>(vgetq_lane_u32(carry, 0));
    for (; x < w; ++x) {
        sum += s[x];
        row[x + 1] = sum + above[x + 1];
    }
}

// Mean rounded half up over the clipped window of column x, by integer division.
inline uint8_t borderMean(const int32_t *top, const int32_t *bottom, int rows, int x, int r, int w)
{
    const int x0 = std::max(x - r, 0), x1 = std::min(x + r + 1, w);
    const int n = rows * (x1 - x0);
    const int sum = bottom[x1] - bottom[x0] - top[x1] + top[x0];
    return static_cast<uint8_t>((sum + n / 2) / n);
}

// Window sums of the four columns x..x+3, each 2r + 1 wide: corners at x - r and x + r + 1.
inline int32x4_t windowSums(const int32_t *top, const int32_t *bottom, int x, int r)
{
    const int32x4_t right = vsubq_s32(vld1q_s32(bottom + x + r + 1), vld1q_s32(top + x + r + 1));
    const int32x4_t left = vsubq_s32(vld1q_s32(bottom + x - r), vld1q_s32(top + x - r));
    return vsubq_s32(right, left);
}

// (sum + n / 2) / n for four sums below 2^15: computed as trunc((sum + n / 2 + 0.5) / n)
// with the reciprocal of n rounded to single precision, which is exact because the true
// quotient lies at least 0.5 / n away from the integers on either side while the float error
// stays below 1e-4.
inline int32x4_t interiorMeans(int32x4_t sums, float32x4_t offset, float32x4_t reciprocal)
{
    return vcvtq_s32_f32(vmulq_f32(vaddq_f32(vcvtq_f32_s32(sums), offset), reciprocal));
}

// The low bytes of 16 int32 lanes that hold 0..255.
inline uint8x16_t lowBytes(int32x4_t a, int32x4_t b, int32x4_t c, int32x4_t d)
{
    const uint16x8_t ab = vuzp1q_u16(vreinterpretq_u16_s32(a), vreinterpretq_u16_s32(b));
    const uint16x8_t cd = vuzp1q_u16(vreinterpretq_u16_s32(c), vreinterpretq_u16_s32(d));
    return vuzp1q_u8(vreinterpretq_u8_u16(ab), vreinterpretq_u8_u16(cd));
}

// Interior columns [from, to) of one row, 16 then 4 at a time.
void interiorRow(const int32_t *top, const int32_t *bottom, int rows, int r, int from, int to, uint8_t *d)
{
    const int n = rows * (2 * r + 1);
    const float32x4_t offset = vdupq_n_f32(static_cast<float>(n / 2) + 0.5f);
    const float32x4_t reciprocal = vdupq_n_f32(1.0f / static_cast<float>(n));
    auto means = [&](int x) { return interiorMeans(windowSums(top, bottom, x, r), offset, reciprocal); };
    int x = from;
    for (; x + 16 <= to; x += 16) {
        vst1q_u8(d + x, lowBytes(means(x), means(x + 4), means(x + 8), means(x + 12)));
    }
    for (; x < to; x += 4) {
        const int32x4_t four = means(x);
        const uint32_t bytes = vgetq_lane_u32(vreinterpretq_u32_u8(lowBytes(four, four, four, four)), 0);
        std::memcpy(d + x, &bytes, 4);
    }
}

}  // namespace

int buildIntegral(const uint8_t *src, int w, int h, int32_t *integral, int rowLength)
{
    if (w < 0 || h < 0 || rowLength < w + 1) {
        return 0;
    }
    std::fill(integral, integral + rowLength, 0);
    for (int y = 0; y < h; ++y) {
        const int32_t *above = integral + static_cast<ptrdiff_t>(y) * rowLength;
        integralRow(src + static_cast<ptrdiff_t>(y) * w, w, above, integral + static_cast<ptrdiff_t>(y + 1) * rowLength);
    }
    return 0;
}

int boxMean(uint8_t *dst, int w, int h, int radius, const int32_t *integral)
{
    if (w <= 0 || h <= 0 || radius < 0) {
        return 0;
    }
    const int r = radius;
    // Groups of four from column r whose windows lie inside the row: m = ceil((w - 2r - 5) / 4),
    // for the radii 1 to 4 whose window sums the reciprocal divides exactly; the rest of the
    // row divides in integers. Both give the mean rounded half up.
    const int spare = w - 2 * r - 5;
    const int groups = spare > 0 ? (spare + 3) / 4 : 0;
    const int interiorEnd = (r >= 1 && r <= 4) ? r + 4 * groups : r;
    const int left = std::min(r, w);
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(y - r, 0), y1 = std::min(y + r + 1, h);
        const int32_t *top = integral + static_cast<ptrdiff_t>(y0) * (w + 1);
        const int32_t *bottom = integral + static_cast<ptrdiff_t>(y1) * (w + 1);
        uint8_t *d = dst + static_cast<ptrdiff_t>(y) * w;
        for (int x = 0; x < left; ++x) {
            d[x] = borderMean(top, bottom, y1 - y0, x, r, w);
        }
        if (interiorEnd > r) {
            interiorRow(top, bottom, y1 - y0, r, r, interiorEnd, d);
        }
        for (int x = std::max(interiorEnd, left); x < w; ++x) {
            d[x] = borderMean(top, bottom, y1 - y0, x, r, w);
        }
    }
    return 0;
}

}  // namespace zelto

#else

namespace zelto {

int buildIntegral(const uint8_t *src, int w, int h, int32_t *integral, int rowLength)
{
    return buildIntegralRef(src, w, h, integral, rowLength);
}

int boxMean(uint8_t *dst, int w, int h, int radius, const int32_t *integral)
{
    return boxMeanRef(dst, w, h, radius, integral);
}

}  // namespace zelto

#endif
