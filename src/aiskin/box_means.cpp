// Box means on the vector unit. On Arm each column's sum over the window's rows is kept in 16
// bits and moved down a row at a time (the entering row added, the leaving one taken away, 16
// columns per step); a row's window sums then add 2 r + 1 neighbouring column sums, 8 columns
// per step, and divide lane by lane by a multiply and a shift. Zeros on either side of the
// column sums make the clipped windows of the border columns. Elsewhere the integral image
// and its box mean.
#include "aiskin/box_means.h"

#if defined(__aarch64__) && !defined(ZELTO_FORCE_SCALAR)

#include <algorithm>
#include <cstddef>

#include "image/neon.h"

namespace zelto {
namespace {

// (t * m) >> shift with m = ceil(2^shift / n) and the largest shift whose m fits 16 bits
// gives t / n (rounded down) for every t below 256 n when 2 <= n <= 81 (the largest window):
// 2^shift exceeds 32767.5 n, and the error t (m n - 2^shift) / 2^shift stays below 1 as
// t (m n - 2^shift) < 256 n^2 <= 2^shift. Per lane: the multiplier, n / 2 and the shift
// after the high half (negative).
struct Divider {
    uint16x8_t m;
    uint16x8_t half;
    int16x8_t shift;
};

void laneDivider(uint32_t n, uint16_t &m, uint16_t &half, int16_t &shift)
{
    int32_t s = 16;
    while (((1u << (s + 1)) + n - 1) / n <= 65535u) {
        ++s;
    }
    m = static_cast<uint16_t>(((1u << s) + n - 1) / n);
    half = static_cast<uint16_t>(n / 2);
    shift = static_cast<int16_t>(16 - s);
}

// Dividers of the 8 columns from x, whose windows hold `rows` rows.
template <int R>
Divider dividersAt(int32_t x, int32_t w, int32_t rows)
{
    uint16_t m[8], half[8];
    int16_t shift[8];
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t x0 = std::max(x + i - R, 0), x1 = std::min(x + i + R + 1, w);
        laneDivider(static_cast<uint32_t>(rows * (x1 - x0)), m[i], half[i], shift[i]);
    }
    return {vld1q_u16(m), vld1q_u16(half), vld1q_s16(shift)};
}

// (sum + n / 2) / n of eight window sums.
inline uint8x8_t roundedMeans(uint16x8_t sums, const Divider &d)
{
    const uint16x8_t t = vaddq_u16(sums, d.half);
    const uint16x4_t lo = vshrn_n_u32(vmull_u16(vget_low_u16(t), vget_low_u16(d.m)), 16);
    const uint16x4_t hi = vshrn_n_u32(vmull_u16(vget_high_u16(t), vget_high_u16(d.m)), 16);
    return vmovn_u16(vshlq_u16(vcombine_u16(lo, hi), d.shift));
}

// sums[x] += add[x] and / or -= sub[x] for w columns.
template <bool Add, bool Sub>
void moveColumns(uint16_t *sums, const uint8_t *add, const uint8_t *sub, int32_t w)
{
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
        uint16x8_t lo = vld1q_u16(sums + x), hi = vld1q_u16(sums + x + 8);
        if (Add) {
            const uint8x16_t a = vld1q_u8(add + x);
            lo = vaddw_u8(lo, vget_low_u8(a));
            hi = vaddw_u8(hi, vget_high_u8(a));
        }
        if (Sub) {
            const uint8x16_t s = vld1q_u8(sub + x);
            lo = vsubw_u8(lo, vget_low_u8(s));
            hi = vsubw_u8(hi, vget_high_u8(s));
        }
        vst1q_u16(sums + x, lo);
        vst1q_u16(sums + x + 8, hi);
    }
    for (; x < w; ++x) {
        sums[x] = static_cast<uint16_t>(sums[x] + (Add ? add[x] : 0) - (Sub ? sub[x] : 0));
    }
}

void moveWindow(uint16_t *sums, const uint8_t *add, const uint8_t *sub, int32_t w)
{
    if (add != nullptr && sub != nullptr) {
        moveColumns<true, true>(sums, add, sub, w);
    } else if (add != nullptr) {
        moveColumns<true, false>(sums, add, nullptr, w);
    } else if (sub != nullptr) {
        moveColumns<false, true>(sums, nullptr, sub, w);
    }
}

// The dividers of a plane's rows whose windows hold `rows` rows, for rows at least 16 wide:
// the first 8 columns, the columns whose windows lie inside the row, and the 16 last columns.
template <int R>
struct RowDividers {
    int32_t rows = -1;
    Divider first{}, inner{}, beforeLast{}, last{};

    void update(int32_t w, int32_t windowRows)
    {
        if (windowRows != rows && w >= 16) {
            first = dividersAt<R>(0, w, windowRows);
            inner = dividersAt<R>(R, w, windowRows);
            beforeLast = dividersAt<R>(w - 16, w, windowRows);
            last = dividersAt<R>(w - 8, w, windowRows);
        }
        rows = windowRows;
    }
};

// The sum of the 2 R + 1 column sums from columns + x, for the 8 columns from x.
template <int R>
inline uint16x8_t windowSums(const uint16_t *columns, int32_t x)
{
    uint16x8_t sums = vld1q_u16(columns + x);
    for (int k = 1; k <= 2 * R; ++k) {
        sums = vaddq_u16(sums, vld1q_u16(columns + x + k));
    }
    return sums;
}

// One row of means from the column sums of its window rows; column x's sum is at
// columns[R + x], with R zeros before column 0 and after column w - 1, so that the sums at
// columns + x + k are those of columns x - R + k. Rows at least 16 wide go 8 columns per
// step: the first 8, those whose windows lie inside the row, and the last 16 (the last two
// steps may overlap); narrower rows column by column.
template <int R>
void meanRow(const uint16_t *columns, int32_t w, RowDividers<R> &d, uint8_t *out)
{
    if (w < 16) {
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::max(x - R, 0), x1 = std::min(x + R + 1, w);
            uint32_t sum = 0;
            for (int32_t k = x - R; k <= x + R; ++k) {
                sum += columns[R + k];
            }
            const uint32_t n = static_cast<uint32_t>(d.rows * (x1 - x0));
            out[x] = static_cast<uint8_t>((sum + n / 2) / n);
        }
        return;
    }
    vst1_u8(out, roundedMeans(windowSums<R>(columns, 0), d.first));
    int32_t x = 8;
    for (; x + 8 <= w - R; x += 8) {
        vst1_u8(out + x, roundedMeans(windowSums<R>(columns, x), d.inner));
    }
    if (x < w - 8) {
        vst1_u8(out + w - 16, roundedMeans(windowSums<R>(columns, w - 16), d.beforeLast));
    }
    vst1_u8(out + w - 8, roundedMeans(windowSums<R>(columns, w - 8), d.last));
}

template <int R>
void boxMeanWith(const uint8_t *src, int32_t w, int32_t h, uint8_t *dst, uint16_t *scratch)
{
    std::fill(scratch, scratch + w + 2 * kMaxBoxRadius + 16, uint16_t{0});
    uint16_t *columns = scratch + R;
    auto row = [&](int32_t y) { return src + static_cast<ptrdiff_t>(y) * w; };
    RowDividers<R> dividers;
    for (int32_t y = 0; y <= std::min(R, h - 1); ++y) {
        moveWindow(columns, row(y), nullptr, w);
    }
    for (int32_t y = 0; y < h; ++y) {
        if (y > 0) {
            moveWindow(columns, y + R < h ? row(y + R) : nullptr, y - R - 1 >= 0 ? row(y - R - 1) : nullptr, w);
        }
        dividers.update(w, std::min(y + R, h - 1) - std::max(y - R, 0) + 1);
        meanRow<R>(scratch, w, dividers, dst + static_cast<ptrdiff_t>(y) * w);
    }
}

}  // namespace

void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t *scratch32)
{
    if (w <= 0 || h <= 0) {
        return;
    }
    // The scratch is only ever read here as the 16-bit sums written here.
    uint16_t *scratch = reinterpret_cast<uint16_t *>(scratch32);
    switch (radius) {
    case 1: boxMeanWith<1>(src, w, h, dst, scratch); break;
    case 2: boxMeanWith<2>(src, w, h, dst, scratch); break;
    case 3: boxMeanWith<3>(src, w, h, dst, scratch); break;
    case 4: boxMeanWith<4>(src, w, h, dst, scratch); break;
    default: boxMeanOfRef(src, w, h, radius, dst); break;
    }
}

void boxMeansOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t radius2,
                uint8_t *dst2, int32_t *scratch)
{
    boxMeanOf(src, w, h, radius, dst, scratch);
    boxMeanOf(src, w, h, radius2, dst2, scratch);
}

}  // namespace zelto

#elif !defined(ZELTO_FORCE_SCALAR)

#include "image/integral.h"

namespace zelto {

void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t *scratch)
{
    buildIntegral(src, w, h, scratch, w + 1);
    boxMean(dst, w, h, radius, scratch);
}

// One integral image serves both radii.
void boxMeansOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t radius2,
                uint8_t *dst2, int32_t *scratch)
{
    buildIntegral(src, w, h, scratch, w + 1);
    boxMean(dst, w, h, radius, scratch);
    boxMean(dst2, w, h, radius2, scratch);
}

}  // namespace zelto

#else

namespace zelto {

void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t *)
{
    boxMeanOfRef(src, w, h, radius, dst);
}

void boxMeansOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, int32_t radius2,
                uint8_t *dst2, int32_t *)
{
    boxMeanOfRef(src, w, h, radius, dst);
    boxMeanOfRef(src, w, h, radius2, dst2);
}

}  // namespace zelto

#endif
