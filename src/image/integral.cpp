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

// Widens the 8 u16 lanes of v to two vectors of 4 int32 lanes.
inline int32x4_t widenLow(uint16x8_t v) { return vreinterpretq_s32_u16(vzip1q_u16(v, vdupq_n_u16(0))); }
inline int32x4_t widenHigh(uint16x8_t v) { return vreinterpretq_s32_u16(vzip2q_u16(v, vdupq_n_u16(0))); }

// Prefix sums of 8 u16 lanes (each sum stays below 2^16): add the lanes shifted by 1, 2, 4.
inline uint16x8_t prefix8(uint16x8_t v)
{
    const uint16x8_t zero = vdupq_n_u16(0);
    v = vaddq_u16(v, vextq_u16(zero, v, 7));
    v = vaddq_u16(v, vextq_u16(zero, v, 6));
    return vaddq_u16(v, vextq_u16(zero, v, 4));
}

// One row of the integral image: row[x + 1] = (sum of s[0..x]) + above[x + 1]. The running
// sum of the row is the only value carried from one step to the next.
void integralRow(const uint8_t *s, int w, const int32_t *above, int32_t *row)
{
    row[0] = 0;
    const uint8x16_t zero = vdupq_n_u8(0);
    int32x4_t carry = vdupq_n_s32(0);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const uint8x16_t bytes = vld1q_u8(s + x);
        const uint16x8_t lo = prefix8(vreinterpretq_u16_u8(vzip1q_u8(bytes, zero)));
        uint16x8_t hi = prefix8(vreinterpretq_u16_u8(vzip2q_u8(bytes, zero)));
        hi = vaddq_u16(hi, vdupq_laneq_u16(lo, 7));
        const int32x4_t sums[4] = {widenLow(lo), widenHigh(lo), widenLow(hi), widenHigh(hi)};
        for (int k = 0; k < 4; ++k) {
            const int32x4_t above4 = vld1q_s32(above + x + 1 + 4 * k);
            vst1q_s32(row + x + 1 + 4 * k, vaddq_s32(vaddq_s32(sums[k], carry), above4));
        }
        carry = vaddq_s32(carry, vdupq_laneq_s32(sums[3], 3));
    }
    int32_t sum = vgetq_lane_s32(carry, 0);
    for (; x < w; ++x) {
        sum += s[x];
        row[x + 1] = sum + above[x + 1];
    }
}

// Mean rounded half up over the clipped window of column x.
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

// (sum + n / 2 - 1) / n for four sums below 2^15: computed as trunc((sum + n / 2 - 0.5) / n)
// with the reciprocal of n rounded to single precision, which is exact because the true
// quotient lies at least 0.5 / n away from the next integer while the float error stays
// below 1e-4.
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
    const float32x4_t offset = vdupq_n_f32(static_cast<float>(n / 2) - 0.5f);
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
    // Groups of four from column r whose windows lie inside the row: m = ceil((w - 2r - 5) / 4).
    // Only radii 1 to 4 round them one lower on exact multiples; others use the border rule.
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
