#include "output/add_back.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/neon.h"
#include "image/split_blend.h"
#include "output/change_marks.h"

namespace zelto {
namespace {

// clamp(u2 + s - u1) in bytes: only one of s - u1 and u1 - s is above 0, so adding the one
// and taking away the other, each saturating, clamps as the sum would.
inline uint8x16_t addBack16(uint8x16_t s, uint8x16_t u1, uint8x16_t u2)
{
    return vqsubq_u8(vqaddq_u8(u2, vqsubq_u8(s, u1)), vqsubq_u8(u1, s));
}

// The weighted detail's size: with m = |s - u1| and k = (weight + 8) >> 4, the rounding of
// (s - u1) k / 16 half away from zero is sign(s - u1) ((m k + 8) >> 4), since a negative
// product p = -m k gives (p + 7) >> 4 = -((m k + 8) >> 4). m k is at most 4080, so 16-bit
// lanes hold it, and the rounded result is at most 255.
inline uint8x16_t weightedDetail16(uint8x16_t s, uint8x16_t u1, uint8x16_t weight)
{
    const uint8x16_t k = vrshrq_n_u8(weight, 4);
    const uint8x16_t m = vabdq_u8(s, u1);
#if defined(__aarch64__)
    return vcombine_u8(vrshrn_n_u16(vmull_u8(vget_low_u8(m), vget_low_u8(k)), 4), vrshrn_n_u16(vmull_high_u8(m, k), 4));
#else
    // SIMDe makes 8-byte halves from scalars: widen by zips with zero, narrow by one unzip.
    const uint8x16_t zero = vdupq_n_u8(0);
    auto product = [&](uint8x16_t a, uint8x16_t b) {
        return vrshrq_n_u16(vmulq_u16(vreinterpretq_u16_u8(a), vreinterpretq_u16_u8(b)), 4);
    };
    const uint16x8_t lo = product(vzip1q_u8(m, zero), vzip1q_u8(k, zero));
    const uint16x8_t hi = product(vzip2q_u8(m, zero), vzip2q_u8(k, zero));
    return vuzp1q_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi));
#endif
}

// The weighted form: u2 plus the weighted detail, clamped.
inline uint8x16_t addBackWeighted16(uint8x16_t s, uint8x16_t u1, uint8x16_t u2, uint8x16_t weight)
{
    const uint8x16_t d = weightedDetail16(s, u1, weight);
    return vbslq_u8(vcltq_u8(s, u1), vqsubq_u8(u2, d), vqaddq_u8(u2, d));
}

template <bool Weighted>
int32_t addBackVector(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                      int32_t n)
{
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const uint8x16_t vs = vld1q_u8(s + x), a = vld1q_u8(u1 + x), b = vld1q_u8(u2 + x);
        vst1q_u8(out + x, Weighted ? addBackWeighted16(vs, a, b, vld1q_u8(weight + x)) : addBack16(vs, a, b));
    }
    return x;
}

// 16 values of an upscale's current row pair in split form (resize_rows.h) and the running
// part of their blend numerator: t = h0 + 128 + wy Dh, which follows wy from row to row.
struct Running16 {
    uint16x8_t t[2], stepHigh[2];
    int16x8_t stepLow[2];
};

inline Running16 loadRunning(const RowUpscale &u, int32_t x)
{
    Running16 r;
    for (int half = 0; half < 2; ++half) {
        const int32_t at = x + 8 * half;
        const resize_rows::Split8 s = resize_rows::split8(vld1q_u16(u.top() + at), vld1q_u16(u.bottom() + at));
        r.t[half] = s.base;
        r.stepHigh[half] = s.stepHigh;
        r.stepLow[half] = vreinterpretq_s16_u16(s.stepLow);
    }
    return r;
}

// The next row of upscale U (taps 2U and 2U + 1 of the row): t grows by the change of wy times
// Dh; (wy Dl) >> 8 is the doubling high-half multiply of Dl (0..255) by 128 wy (at most
// 32640), which never saturates; the result is the high byte of their sum.
template <int U>
inline uint8x16_t nextRow(Running16 &r, int16x8_t taps)
{
    const uint16x8_t step = vdupq_laneq_u16(vreinterpretq_u16_s16(taps), 2 * U);
    r.t[0] = vmlaq_u16(r.t[0], r.stepHigh[0], step);
    r.t[1] = vmlaq_u16(r.t[1], r.stepHigh[1], step);
#if defined(__aarch64__)
    const uint16x8_t lo = vreinterpretq_u16_s16(vqdmulhq_laneq_s16(r.stepLow[0], taps, 2 * U + 1));
    const uint16x8_t hi = vreinterpretq_u16_s16(vqdmulhq_laneq_s16(r.stepLow[1], taps, 2 * U + 1));
    return vcombine_u8(vaddhn_u16(r.t[0], lo), vaddhn_u16(r.t[1], hi));
#else
    // SIMDe builds the doubling multiply from 32-bit products and 8-byte halves from scalars:
    // a 16-bit product and a shift give the same values, one unzip the high bytes.
    const uint16x8_t wy = vshrq_n_u16(vdupq_laneq_u16(vreinterpretq_u16_s16(taps), 2 * U + 1), 7);
    const uint16x8_t lo = vshrq_n_u16(vmulq_u16(vreinterpretq_u16_s16(r.stepLow[0]), wy), 8);
    const uint16x8_t hi = vshrq_n_u16(vmulq_u16(vreinterpretq_u16_s16(r.stepLow[1]), wy), 8);
    return vuzp2q_u8(vreinterpretq_u8_u16(vaddq_u16(r.t[0], lo)), vreinterpretq_u8_u16(vaddq_u16(r.t[1], hi)));
#endif
}

// The upscaled change of 16 columns over a band: e0, D = e1 - e0 and the running
// t = 256 e0 + wy D of each half.
struct Change16 {
    int16x8_t e0[2], step[2], t[2];
};

// The change at x (RowUpscale::selectChange); returns whether every e is in -128..127, where
// t stays in 16 bits (it lies between 256 e0 and 256 e1).
inline bool loadChange(const RowUpscale &change, int32_t x, Change16 &c)
{
    const int16_t *top = change.changeTop() + x, *bottom = change.changeBottom() + x;
    const int16x8_t a0 = vld1q_s16(top), a1 = vld1q_s16(top + 8);
    const int16x8_t b0 = vld1q_s16(bottom), b1 = vld1q_s16(bottom + 8);
    c.e0[0] = a0;
    c.e0[1] = a1;
    c.step[0] = vsubq_s16(b0, a0);
    c.step[1] = vsubq_s16(b1, a1);
    c.t[0] = vshlq_n_s16(a0, 8);
    c.t[1] = vshlq_n_s16(a1, 8);
    // e + 128 below 256 as unsigned 16-bit values.
    const int16x8_t bias = vdupq_n_s16(128);
    auto biased = [&](int16x8_t e) { return vreinterpretq_u16_s16(vaddq_s16(e, bias)); };
    const uint16x8_t high = vmaxq_u16(vmaxq_u16(biased(a0), biased(a1)), vmaxq_u16(biased(b0), biased(b1)));
    return vmaxvq_u16(high) <= 255;
}

// b + c for the next row, t in 16 bits: the rounding saturating narrow of t by 8 is c
// (never saturated there), the unsigned-plus-signed saturating add the clamp.
inline uint8x16_t addChangeNarrow(Change16 &c, uint8x16_t b, int16x8_t taps)
{
    const int16x8_t step = vdupq_laneq_s16(taps, 2);
    c.t[0] = vmlaq_s16(c.t[0], c.step[0], step);
    c.t[1] = vmlaq_s16(c.t[1], c.step[1], step);
#if defined(__aarch64__)
    return vsqaddq_u8(b, vcombine_s8(vqrshrn_n_s16(c.t[0], 8), vqrshrn_n_s16(c.t[1], 8)));
#else
    // SIMDe makes the signed-unsigned add and 8-byte halves from scalars. t lies in
    // -32768..32512, so t + 32896 as an unsigned value has c + 128 in its high byte (one
    // unzip); c's positive and negative parts then go in by saturating adds and subtracts.
    const uint16x8_t bias = vdupq_n_u16(32896);
    const uint8x16_t x = vuzp2q_u8(vreinterpretq_u8_u16(vaddq_u16(vreinterpretq_u16_s16(c.t[0]), bias)),
                                   vreinterpretq_u8_u16(vaddq_u16(vreinterpretq_u16_s16(c.t[1]), bias)));
    const uint8x16_t half = vdupq_n_u8(128);
    return vqsubq_u8(vqaddq_u8(b, vqsubq_u8(x, half)), vqsubq_u8(half, x));
#endif
}

// b + c where c may leave a byte: c = e0 + ((wy D + 128) >> 8), added in 16 bits.
inline uint8x16_t addChangeWide(const Change16 &c, uint8x16_t b, int16x8_t taps)
{
#if defined(__aarch64__)
    // (wy D + 128) >> 8 is the rounding doubling multiply of D by 128 wy (|2 D 128 wy| < 2^31,
    // never saturated).
    const int16x8_t w = vdupq_laneq_s16(taps, 3);
    const int16x8_t lo = vaddq_s16(c.e0[0], vqrdmulhq_s16(c.step[0], w));
    const int16x8_t hi = vaddq_s16(c.e0[1], vqrdmulhq_s16(c.step[1], w));
    const int16x8_t bLo = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(b)));
    const int16x8_t bHi = vreinterpretq_s16_u16(vmovl_u8(vget_high_u8(b)));
    return vcombine_u8(vqmovun_s16(vaddq_s16(bLo, lo)), vqmovun_s16(vaddq_s16(bHi, hi)));
#else
    // SIMDe builds the doubling multiply from 32-bit products and 8-byte halves from scalars.
    // With wy = 16 wh + wl, (wy D + 128) >> 8 = (wh D + ((wl D + 128) >> 4)) >> 4, all in
    // 16-bit lanes (|wh D|, |wl D| at most 7650); widening by zips with zero, the clamp by
    // a maximum and a minimum, the narrowing by one unzip.
    const int16x8_t wy = vreinterpretq_s16_u16(vshrq_n_u16(vreinterpretq_u16_s16(vdupq_laneq_s16(taps, 3)), 7));
    const int16x8_t wh = vshrq_n_s16(wy, 4), wl = vandq_s16(wy, vdupq_n_s16(15));
    auto change = [&](int16x8_t e0, int16x8_t d) {
        const int16x8_t low = vshrq_n_s16(vaddq_s16(vmulq_s16(wl, d), vdupq_n_s16(128)), 4);
        return vaddq_s16(e0, vshrq_n_s16(vaddq_s16(vmulq_s16(wh, d), low), 4));
    };
    const uint8x16_t zero = vdupq_n_u8(0);
    const int16x8_t lo = vaddq_s16(vreinterpretq_s16_u8(vzip1q_u8(b, zero)), change(c.e0[0], c.step[0]));
    const int16x8_t hi = vaddq_s16(vreinterpretq_s16_u8(vzip2q_u8(b, zero)), change(c.e0[1], c.step[1]));
    auto clamp = [](int16x8_t v) {
        return vreinterpretq_u8_s16(vminq_s16(vmaxq_s16(v, vdupq_n_s16(0)), vdupq_n_s16(255)));
    };
    return vuzp1q_u8(clamp(lo), clamp(hi));
#endif
}

// u1 + round((s - u1) k / 16) with k = (weight + 8) >> 4: the result lies between u1 and s,
// so the byte arithmetic does not wrap.
inline uint8x16_t weightedBase16(uint8x16_t s, uint8x16_t u1, uint8x16_t weight)
{
    const uint8x16_t d = weightedDetail16(s, u1, weight);
    return vbslq_u8(vcltq_u8(s, u1), vsubq_u8(u1, d), vaddq_u8(u1, d));
}

// The rows of a band over 16 columns from x; inlined, so that the running values stay in
// registers. Weighted: the base b of each row from u1 and the weight, else the frame.
template <bool Weighted, bool Narrow>
__attribute__((always_inline)) inline void bandColumns(Change16 &c, Running16 &r1, Running16 &rw,
                                                       const BandRows &rows, int32_t x)
{
    const uint8_t *s = rows.s + x;
    uint8_t *out = rows.out + x;
    const int16_t *taps = rows.taps;
    for (int32_t r = 0; r < rows.count; ++r) {
        const int16x8_t t = vld1q_s16(taps);
        const uint8x16_t vs = vld1q_u8(s);
        const uint8x16_t b = Weighted ? weightedBase16(vs, nextRow<0>(r1, t), nextRow<2>(rw, t)) : vs;
        vst1q_u8(out, Narrow ? addChangeNarrow(c, b, t) : addChangeWide(c, b, t));
        s += rows.sStride;
        out += rows.outStride;
        taps += kBandTaps;
    }
}

// Whether every upscaled weight of 16 columns from x keeps the whole detail (k = 16), where
// the weighted add-back is the unweighted one: each is a blend of the two interpolated rows,
// so it is at least their smaller value, and 256 kWholeDetailWeight there is enough.
bool wholeDetail16(const RowUpscale &weight, int32_t x)
{
    const uint16x8_t low = vminq_u16(vminq_u16(vld1q_u16(weight.top() + x), vld1q_u16(weight.top() + x + 8)),
                                     vminq_u16(vld1q_u16(weight.bottom() + x), vld1q_u16(weight.bottom() + x + 8)));
    return vminvq_u16(low) >= 256 * kWholeDetailWeight;
}

template <bool Weighted>
int32_t addBackBandVector(const RowUpscale &u1, const RowUpscale &change, const RowUpscale *weight,
                          const BandRows &rowsRecord, int32_t from, int32_t to)
{
    const BandRows rows = rowsRecord;  // stores through rows.out may alias the record
    int32_t x = from;
    for (; x + 16 <= to; x += 16) {
        Change16 c;
        const bool narrow = loadChange(change, x, c);
        Running16 r1{}, rw{};
        if (!Weighted || wholeDetail16(*weight, x)) {
            if (narrow) {
                bandColumns<false, true>(c, r1, rw, rows, x);
            } else {
                bandColumns<false, false>(c, r1, rw, rows, x);
            }
            continue;
        }
        r1 = loadRunning(u1, x);
        rw = loadRunning(*weight, x);
        if (narrow) {
            bandColumns<true, true>(c, r1, rw, rows, x);
        } else {
            bandColumns<true, false>(c, r1, rw, rows, x);
        }
    }
    return x;
}

}  // namespace

void addBackRow(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                int32_t n)
{
    const int32_t done = weight != nullptr ? addBackVector<true>(s, u1, u2, weight, out, n)
                                           : addBackVector<false>(s, u1, u2, weight, out, n);
    // A null weight must stay null here: offset by done, it would look like a real weight row.
    addBackRowRef(s + done, u1 + done, u2 + done, weight != nullptr ? weight + done : nullptr, out + done,
                  n - done);
}

void addBackBand(const RowUpscale &u1, const RowUpscale &change, const RowUpscale *weight, const BandRows &rows,
                 int32_t from, int32_t to)
{
    const int32_t done = weight != nullptr ? addBackBandVector<true>(u1, change, weight, rows, from, to)
                                           : addBackBandVector<false>(u1, change, weight, rows, from, to);
    addBackBandRef(u1, change, weight, rows, done, to);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void addBackRow(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                int32_t n)
{
    addBackRowRef(s, u1, u2, weight, out, n);
}

void addBackBand(const RowUpscale &u1, const RowUpscale &change, const RowUpscale *weight, const BandRows &rows,
                 int32_t from, int32_t to)
{
    addBackBandRef(u1, change, weight, rows, from, to);
}

}  // namespace zelto

#endif
