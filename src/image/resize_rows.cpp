// Row kernels of the bilinear resizes.
//
// The blend works in 16 bits: with h = 256 hi + lo, wy h1 + (256 - wy) h0 = 256 A + B where
// A = 256 hi0 + wy (hi1 - hi0) and B = 256 lo0 + wy (lo1 - lo0) both lie in 0..65280 and so
// are exact in wrapping 16-bit arithmetic, and d = (A + 128 + (B >> 8)) >> 8, whose
// numerator stays below 65536 because d is at most 255.
#include "image/resize_rows.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstring>

#include "image/neon.h"

namespace zelto::resize_rows {
namespace {

// h = 256 a + w (b - a), exact in wrapping 16-bit arithmetic because h is at most 65280.
inline uint16x8_t lerp(uint16x8_t a, uint16x8_t b, uint16x8_t w)
{
    return vmlaq_u16(vshlq_n_u16(a, 8), w, vsubq_u16(b, a));
}

inline uint16_t lerp(int a, int b, int w) { return static_cast<uint16_t>((256 - w) * a + w * b); }

template <typename T>
inline T loadUnit(const uint8_t *p)
{
    T unit;
    std::memcpy(&unit, p, sizeof unit);
    return unit;
}

// The taps x0 and x0 + 1 of 8 columns as little-endian 16-bit units: low byte s[x0].
inline uint16x8_t lumaUnits(const uint8_t *s, const uint16_t *x0)
{
    uint16x8_t u = vdupq_n_u16(0);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[0]), u, 0);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[1]), u, 1);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[2]), u, 2);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[3]), u, 3);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[4]), u, 4);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[5]), u, 5);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[6]), u, 6);
    u = vsetq_lane_u16(loadUnit<uint16_t>(s + x0[7]), u, 7);
    return u;
}

inline uint16x8_t lerpUnits(uint16x8_t units, uint16x8_t w)
{
    return lerp(vandq_u16(units, vdupq_n_u16(0xFF)), vshrq_n_u16(units, 8), w);
}

void interpolateLumaTail(const ColumnTaps &taps, int from, int columns, const uint8_t *s, uint16_t *h)
{
    for (int i = from; i < columns; ++i) {
        h[i] = lerp(s[taps.x0[i]], s[taps.x1[i]], taps.w[i]);
    }
}

// The left and right pairs of 4 chroma columns (4 bytes from x0 each), widened to
// 16 bits in destination order: a = left pairs, b = right pairs.
inline void chromaUnits(const uint8_t *s, const uint16_t *x0, uint16x8_t &a, uint16x8_t &b)
{
    uint32x4_t u = vdupq_n_u32(0);
    u = vsetq_lane_u32(loadUnit<uint32_t>(s + x0[0]), u, 0);
    u = vsetq_lane_u32(loadUnit<uint32_t>(s + x0[1]), u, 1);
    u = vsetq_lane_u32(loadUnit<uint32_t>(s + x0[2]), u, 2);
    u = vsetq_lane_u32(loadUnit<uint32_t>(s + x0[3]), u, 3);
    const uint16x8_t units = vreinterpretq_u16_u32(u);
    a = vmovl_u8(vget_low_u8(vreinterpretq_u8_u16(vuzp1q_u16(units, units))));
    b = vmovl_u8(vget_low_u8(vreinterpretq_u8_u16(vuzp2q_u16(units, units))));
}

void interpolateChromaTail(const ColumnTaps &taps, int from, int pairs, const uint8_t *s, uint16_t *h)
{
    for (int i = from; i < pairs; ++i) {
        h[2 * i] = lerp(s[taps.x0[i]], s[taps.x1[i]], taps.w[i]);
        h[2 * i + 1] = lerp(s[taps.x0[i] + 1], s[taps.x1[i] + 1], taps.w[i]);
    }
}

// Rounded result of 16 values whose numerators (A + 128 + (B >> 8)) are lo and hi: their
// high bytes.
inline uint8x16_t highBytes(uint16x8_t lo, uint16x8_t hi)
{
    return vuzp2q_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi));
}

inline uint16x8_t blendNumerator(uint16x8_t high, uint16x8_t low, uint16x8_t highStep, uint16x8_t lowStep,
                                 uint16x8_t wy)
{
    const uint16x8_t a = vmlaq_u16(high, wy, highStep);
    const uint16x8_t b = vmlaq_u16(low, wy, lowStep);
    return vaddq_u16(a, vshrq_n_u16(b, 8));
}

struct Split8 {
    uint16x8_t high, low, highStep, lowStep;
};

inline Split8 split8(uint16x8_t h0, uint16x8_t h1)
{
    const uint16x8_t mask = vdupq_n_u16(0xFF);
    Split8 s;
    s.high = vaddq_u16(vandq_u16(h0, vdupq_n_u16(0xFF00)), vdupq_n_u16(128));
    s.low = vshlq_n_u16(h0, 8);
    s.highStep = vsubq_u16(vshrq_n_u16(h1, 8), vshrq_n_u16(h0, 8));
    s.lowStep = vsubq_u16(vandq_u16(h1, mask), vandq_u16(h0, mask));
    return s;
}

inline uint16x8_t blend8(uint16x8_t h0, uint16x8_t h1, uint16x8_t wy)
{
    const Split8 s = split8(h0, h1);
    return blendNumerator(s.high, s.low, s.highStep, s.lowStep, wy);
}

inline uint8_t blendOne(int h0, int h1, int wy)
{
    return static_cast<uint8_t>((wy * h1 + (256 - wy) * h0 + 32768) >> 16);
}

}  // namespace

void interpolateLuma(const ColumnTaps &taps, int columns, const uint8_t *s0, uint16_t *h0,
                     const uint8_t *s1, uint16_t *h1)
{
    // Local copies: stores through h0 and h1 may alias the record.
    const uint16_t *x0 = taps.x0, *weights = taps.w;
    const int end = taps.vectorEnd;
    for (int i = 0; i < end; i += 8) {
        const uint16x8_t w = vld1q_u16(weights + i);
        vst1q_u16(h0 + i, lerpUnits(lumaUnits(s0, x0 + i), w));
        if (s1 != nullptr) {
            vst1q_u16(h1 + i, lerpUnits(lumaUnits(s1, x0 + i), w));
        }
    }
    interpolateLumaTail(taps, taps.vectorEnd, columns, s0, h0);
    if (s1 != nullptr) {
        interpolateLumaTail(taps, taps.vectorEnd, columns, s1, h1);
    }
}

void interpolateChroma(const ColumnTaps &taps, int pairs, const uint8_t *s0, uint16_t *h0,
                       const uint8_t *s1, uint16_t *h1)
{
    const uint16_t *x0 = taps.x0, *weights = taps.w;
    const int end = taps.vectorEnd;
    for (int i = 0; i < end; i += 4) {
        const uint16x4_t w4 = vld1_u16(weights + i);
        const uint16x8_t w = vcombine_u16(vzip1_u16(w4, w4), vzip2_u16(w4, w4));
        uint16x8_t a, b;
        chromaUnits(s0, x0 + i, a, b);
        vst1q_u16(h0 + 2 * i, lerp(a, b, w));
        if (s1 != nullptr) {
            chromaUnits(s1, x0 + i, a, b);
            vst1q_u16(h1 + 2 * i, lerp(a, b, w));
        }
    }
    interpolateChromaTail(taps, taps.vectorEnd, pairs, s0, h0);
    if (s1 != nullptr) {
        interpolateChromaTail(taps, taps.vectorEnd, pairs, s1, h1);
    }
}

void blendRows(const uint16_t *h0, const uint16_t *h1, int wy, int count, uint8_t *d)
{
    const uint16x8_t w = vdupq_n_u16(static_cast<uint16_t>(wy));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint16x8_t lo = blend8(vld1q_u16(h0 + i), vld1q_u16(h1 + i), w);
        const uint16x8_t hi = blend8(vld1q_u16(h0 + i + 8), vld1q_u16(h1 + i + 8), w);
        vst1q_u8(d + i, highBytes(lo, hi));
    }
    for (; i < count; ++i) {
        d[i] = blendOne(h0[i], h1[i], wy);
    }
}

void splitRows(const uint16_t *h0, const uint16_t *h1, int count, const SplitPair &out)
{
    uint16_t *high = out.high, *low = out.low, *highStep = out.highStep, *lowStep = out.lowStep;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const Split8 s = split8(vld1q_u16(h0 + i), vld1q_u16(h1 + i));
        vst1q_u16(high + i, s.high);
        vst1q_u16(low + i, s.low);
        vst1q_u16(highStep + i, s.highStep);
        vst1q_u16(lowStep + i, s.lowStep);
    }
    for (; i < count; ++i) {
        high[i] = static_cast<uint16_t>((h0[i] & 0xFF00) + 128);
        low[i] = static_cast<uint16_t>(h0[i] << 8);
        highStep[i] = static_cast<uint16_t>((h1[i] >> 8) - (h0[i] >> 8));
        lowStep[i] = static_cast<uint16_t>((h1[i] & 0xFF) - (h0[i] & 0xFF));
    }
}

void blendSplit(const SplitPair &pair, int wy, int count, uint8_t *d)
{
    // Local copies: stores through d may alias the record's pointers.
    const uint16_t *high = pair.high, *low = pair.low, *highStep = pair.highStep, *lowStep = pair.lowStep;
    const uint16x8_t w = vdupq_n_u16(static_cast<uint16_t>(wy));
    auto numerator = [&](int i) {
        return blendNumerator(vld1q_u16(high + i), vld1q_u16(low + i), vld1q_u16(highStep + i),
                              vld1q_u16(lowStep + i), w);
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        vst1q_u8(d + i, highBytes(numerator(i), numerator(i + 8)));
    }
    for (; i < count; ++i) {
        const uint16_t a = static_cast<uint16_t>(high[i] + wy * highStep[i]);
        const uint16_t b = static_cast<uint16_t>(low[i] + wy * lowStep[i]);
        d[i] = static_cast<uint8_t>(static_cast<uint16_t>(a + (b >> 8)) >> 8);
    }
}

}  // namespace zelto::resize_rows

#endif
