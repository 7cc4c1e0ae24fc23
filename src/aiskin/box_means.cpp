// Box means on the vector unit. Each column's sum over the window's rows is kept in 16 bits
// and moved down a row at a time (the entering row added, the leaving one taken away, 16
// columns per step); a row's window sums then add 2 r + 1 neighbouring column sums, 8 columns
// per step, over columns whose windows lie inside the row, and divide by a multiply and a
// shift. Zeros on either side of the column sums make the clipped windows of the border
// columns, which divide one by one.
#include "aiskin/box_means.h"

#ifndef ZELTO_FORCE_SCALAR

#include <algorithm>
#include <cstddef>

#include "image/neon.h"

namespace zelto {
namespace {

// (t * m) >> shift with m = ceil(2^shift / n) and the largest shift whose m fits 16 bits
// gives t / n (rounded down) for every t below 256 n when 2 <= n <= kMaxDivisor: 2^shift
// exceeds 32767.5 n, and the error t (m n - 2^shift) / 2^shift stays below 1 as t (m n -
// 2^shift) < 256 n^2 <= 2^shift.
constexpr uint32_t kMaxDivisor = 127;

struct Divider {
    uint16x4_t m;
    int16x8_t shift;  // right shift after the high half, negative
};

Divider dividerOf(uint32_t n)
{
    int32_t shift = 16;
    while (((1u << (shift + 1)) + n - 1) / n <= 65535u) {
        ++shift;
    }
    const uint32_t m = ((1u << shift) + n - 1) / n;
    return {vdup_n_u16(static_cast<uint16_t>(m)), vdupq_n_s16(static_cast<int16_t>(16 - shift))};
}

// (sum + n / 2) / n of eight window sums.
inline uint8x8_t roundedMeans(uint16x8_t sums, uint16x8_t half, const Divider &d)
{
    const uint16x8_t t = vaddq_u16(sums, half);
    const uint16x4_t lo = vshrn_n_u32(vmull_u16(vget_low_u16(t), d.m), 16);
    const uint16x4_t hi = vshrn_n_u32(vmull_u16(vget_high_u16(t), d.m), 16);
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

// One row of means from the column sums of its `rows` window rows; column x's sum is at
// columns[R + x], with R zeros before column 0 and after column w - 1.
template <int R>
void meanRow(const uint16_t *columns, int32_t w, int32_t rows, uint8_t *out)
{
    auto single = [&](int32_t x) {
        const int32_t x0 = std::max(x - R, 0), x1 = std::min(x + R + 1, w);
        uint32_t sum = 0;
        for (int32_t k = x - R; k <= x + R; ++k) {
            sum += columns[R + k];
        }
        const uint32_t n = static_cast<uint32_t>(rows * (x1 - x0));
        out[x] = static_cast<uint8_t>((sum + n / 2) / n);
    };
    const uint32_t n = static_cast<uint32_t>(rows * (2 * R + 1));
    int32_t x = 0;
    for (; x < std::min(R, w); ++x) {
        single(x);
    }
    if (n >= 2 && n <= kMaxDivisor) {
        const Divider d = dividerOf(n);
        const uint16x8_t half = vdupq_n_u16(static_cast<uint16_t>(n / 2));
        // Columns [R, w - R) have their whole window; the sums at columns + x + k are those of
        // columns x - R + k.
        for (; x + 8 <= w - R; x += 8) {
            uint16x8_t sums = vld1q_u16(columns + x);
            for (int k = 1; k <= 2 * R; ++k) {
                sums = vaddq_u16(sums, vld1q_u16(columns + x + k));
            }
            vst1_u8(out + x, roundedMeans(sums, half, d));
        }
    }
    for (; x < w; ++x) {
        single(x);
    }
}

template <int R>
void boxMeanWith(const uint8_t *src, int32_t w, int32_t h, uint8_t *dst, uint16_t *scratch)
{
    std::fill(scratch, scratch + boxScratchCount(w), uint16_t{0});
    uint16_t *columns = scratch + R;
    auto row = [&](int32_t y) { return src + static_cast<ptrdiff_t>(y) * w; };
    for (int32_t y = 0; y <= std::min(R, h - 1); ++y) {
        moveWindow(columns, row(y), nullptr, w);
    }
    for (int32_t y = 0; y < h; ++y) {
        if (y > 0) {
            moveWindow(columns, y + R < h ? row(y + R) : nullptr, y - R - 1 >= 0 ? row(y - R - 1) : nullptr, w);
        }
        const int32_t rows = std::min(y + R, h - 1) - std::max(y - R, 0) + 1;
        meanRow<R>(scratch, w, rows, dst + static_cast<ptrdiff_t>(y) * w);
    }
}

}  // namespace

void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, uint16_t *scratch)
{
    if (w <= 0 || h <= 0) {
        return;
    }
    switch (radius) {
    case 1: boxMeanWith<1>(src, w, h, dst, scratch); break;
    case 2: boxMeanWith<2>(src, w, h, dst, scratch); break;
    case 3: boxMeanWith<3>(src, w, h, dst, scratch); break;
    case 4: boxMeanWith<4>(src, w, h, dst, scratch); break;
    default: boxMeanOfRef(src, w, h, radius, dst); break;
    }
}

}  // namespace zelto

#else

namespace zelto {

void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, uint16_t *)
{
    boxMeanOfRef(src, w, h, radius, dst);
}

}  // namespace zelto

#endif
