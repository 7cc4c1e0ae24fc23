// Row kernels of the bilinear resizes.
//
// The blend works in 16 bits. With D = h1 - h0 = 256 Dh + Dl (Dl in 0..255, Dh in
// -255..255), wy h1 + (256 - wy) h0 = 256 (h0 + wy Dh) + wy Dl, so
//   d = (h0 + 128 + wy Dh + ((wy Dl) >> 8)) >> 8
// where wy Dl is at most 65025 and the numerator at most 65408: every term is exact in
// wrapping 16-bit arithmetic.
#include "image/resize_rows.h"

#ifndef ZELTO_FORCE_SCALAR

#include <cstring>

#include "image/neon.h"
#include "image/split_blend.h"

namespace zelto::resize_rows {
namespace {

// h = 256 a + w (b - a), exact in wrapping 16-bit arithmetic because h is at most 65280.
inline uint16x8_t lerp(uint16x8_t a, uint16x8_t b, uint16x8_t w)
{
    return vmlaq_u16(vshlq_n_u16(a, 8), w, vsubq_u16(b, a));
}

inline uint16_t lerp(int a, int b, int w) { return static_cast<uint16_t>((256 - w) * a + w * b); }

// Two bytes from any address as one little-endian 16-bit unit.
inline uint16_t load16(const uint8_t *p)
{
    uint16_t unit;
    std::memcpy(&unit, p, sizeof unit);
    return unit;
}

// The taps x0 and x0 + 1 of 8 columns as little-endian 16-bit units: low byte s[x0]. The
// lanes are filled in two independent halves so that the inserts do not wait on each other.
inline uint16x8_t lumaUnits(const uint8_t *s, const uint16_t *x0)
{
    uint16x8_t a = vdupq_n_u16(0), b = vdupq_n_u16(0);
    a = vsetq_lane_u16(load16(s + x0[0]), a, 0);
    b = vsetq_lane_u16(load16(s + x0[4]), b, 4);
    a = vsetq_lane_u16(load16(s + x0[1]), a, 1);
    b = vsetq_lane_u16(load16(s + x0[5]), b, 5);
    a = vsetq_lane_u16(load16(s + x0[2]), a, 2);
    b = vsetq_lane_u16(load16(s + x0[6]), b, 6);
    a = vsetq_lane_u16(load16(s + x0[3]), a, 3);
    b = vsetq_lane_u16(load16(s + x0[7]), b, 7);
    return vorrq_u16(a, b);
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

// The 4-byte units of 4 chroma columns (left pair, right pair) widened to 16 bits in
// destination order: a = left pairs, b = right pairs.
inline void widenChromaUnits(uint8x16_t units, uint16x8_t &a, uint16x8_t &b)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    // Widened, each column is one 64-bit group (left pair, right pair) of 16-bit values.
    const uint32x4_t first = vreinterpretq_u32_u8(vzip1q_u8(units, zero));
    const uint32x4_t second = vreinterpretq_u32_u8(vzip2q_u8(units, zero));
    a = vreinterpretq_u16_u32(vuzp1q_u32(first, second));
    b = vreinterpretq_u16_u32(vuzp2q_u32(first, second));
}

// The left and right pairs of 4 chroma columns (4 bytes from x0 each), widened.
inline void chromaUnits(const uint8_t *s, const uint16_t *x0, uint16x8_t &a, uint16x8_t &b)
{
    auto unit = [&](int k) {
        uint32_t v;
        std::memcpy(&v, s + x0[k], 4);
        return vsetq_lane_u32(v, vdupq_n_u32(0), 0);
    };
    const uint32x4_t u01 = vzip1q_u32(unit(0), unit(1)), u23 = vzip1q_u32(unit(2), unit(3));
    widenChromaUnits(vreinterpretq_u8_u64(vzip1q_u64(vreinterpretq_u64_u32(u01), vreinterpretq_u64_u32(u23))), a, b);
}

void interpolateChromaTail(const ColumnTaps &taps, int from, int pairs, const uint8_t *s, uint16_t *h)
{
    for (int i = from; i < pairs; ++i) {
        h[2 * i] = lerp(s[taps.x0[i]], s[taps.x1[i]], taps.w[i]);
        h[2 * i + 1] = lerp(s[taps.x0[i] + 1], s[taps.x1[i] + 1], taps.w[i]);
    }
}

// The results of 16 values from their numerators lo and hi: the high bytes.
inline uint8x16_t highBytes(uint16x8_t lo, uint16x8_t hi)
{
    return vuzp2q_u8(vreinterpretq_u8_u16(lo), vreinterpretq_u8_u16(hi));
}

inline uint16x8_t blend8(uint16x8_t h0, uint16x8_t h1, uint16x8_t wy)
{
    const Split8 s = split8(h0, h1);
    return blendNumerator(s.base, s.stepHigh, s.stepLow, wy);
}

inline uint8_t blendOne(int h0, int h1, int wy)
{
    return static_cast<uint8_t>((wy * h1 + (256 - wy) * h0 + 32768) >> 16);
}

}  // namespace

#if defined(__aarch64__)
// h of 8 columns: their left taps a (low half) and right taps b (high half) picked by one
// table lookup from the 16 source bytes of their group, then 256 a + w b - w a, exact in
// wrapping 16-bit arithmetic.
inline uint16x8_t tableLerp(const uint8_t *s, const ColumnTaps &taps, int i, uint8x8_t w)
{
    const uint8x16_t bytes = vld1q_u8(s + taps.groupBase[i / 8]);
    const uint8x16_t ab = vqtbl1q_u8(bytes, vld1q_u8(taps.tableIndex + 2 * i));
    const uint8x8_t a = vget_low_u8(ab);
    return vmlsl_u8(vmlal_u8(vshll_n_u8(a, 8), vget_high_u8(ab), w), a, w);
}

// Whether the left taps of 8 columns lie 8 bytes apart (a downscale by 8).
inline bool eightApart(const uint16_t *x0)
{
    static const uint16_t kSteps[8] = {0, 8, 16, 24, 32, 40, 48, 56};
    const uint16x8_t d = vsubq_u16(vld1q_u16(x0), vdupq_n_u16(x0[0]));
    return vminvq_u16(vceqq_u16(d, vld1q_u16(kSteps))) != 0;
}

// The taps x0 and x0 + 1 of 8 columns 8 bytes apart from p = s + x0[0], as lumaUnits: every
// fourth 16-bit unit of the 64 bytes that end at the last column's right tap (p + 57), so
// nothing past that tap is read (p - 6 is inside the row: x0[0] >= 6).
inline uint16x8_t unitsEightApart(const uint8_t *p)
{
    return vld4q_u16(reinterpret_cast<const uint16_t *>(p - 6)).val[3];
}
#endif

void interpolateLuma(const ColumnTaps &taps, int columns, const uint8_t *s0, uint16_t *h0,
                     const uint8_t *s1, uint16_t *h1)
{
    // Local copies: stores through h0 and h1 may alias the record.
    const uint16_t *x0 = taps.x0, *weights = taps.w;
    const int end = taps.vectorEnd;
    int i = 0;
#if defined(__aarch64__)
    const ColumnTaps local = taps;
    for (; i < local.tableEnd; i += 8) {
        const uint8x8_t w = vmovn_u16(vld1q_u16(weights + i));  // below 256
        vst1q_u16(h0 + i, tableLerp(s0, local, i, w));
        if (s1 != nullptr) {
            vst1q_u16(h1 + i, tableLerp(s1, local, i, w));
        }
    }
#endif
    for (; i < end; i += 8) {
        const uint16x8_t w = vld1q_u16(weights + i);
#if defined(__aarch64__)
        if (x0[i] >= 6 && eightApart(x0 + i)) {
            vst1q_u16(h0 + i, lerpUnits(unitsEightApart(s0 + x0[i]), w));
            if (s1 != nullptr) {
                vst1q_u16(h1 + i, lerpUnits(unitsEightApart(s1 + x0[i]), w));
            }
            continue;
        }
#endif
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

#if defined(__aarch64__)
// The left (a) and right (b) pairs of 4 chroma columns, widened, by two table lookups from the
// 16 source bytes of their group.
inline void tableChromaUnits(const uint8_t *s, const ColumnTaps &taps, int i, uint16x8_t &a, uint16x8_t &b)
{
    const uint8x16_t bytes = vld1q_u8(s + taps.groupBase[i / 4]);
    const uint8_t *index = taps.tableIndex + 8 * i;
    a = vreinterpretq_u16_u8(vqtbl1q_u8(bytes, vld1q_u8(index)));
    b = vreinterpretq_u16_u8(vqtbl1q_u8(bytes, vld1q_u8(index + 16)));
}

// Whether the pairs of 4 chroma columns lie 16 bytes apart (a downscale by 8).
inline bool sixteenApart(const uint16_t *x0)
{
    static const uint16_t kSteps[4] = {0, 16, 32, 48};
    const uint16x4_t d = vsub_u16(vld1_u16(x0), vdup_n_u16(x0[0]));
    return vminv_u16(vceq_u16(d, vld1_u16(kSteps))) != 0;
}

// The units of 4 chroma columns 16 bytes apart from p = s + x0[0], as chromaUnits: every
// fourth 4-byte unit of the 64 bytes that end at the last column's right pair (p + 51), so
// nothing past it is read (p - 12 is inside the row: x0[0] >= 12).
inline void unitsSixteenApart(const uint8_t *p, uint16x8_t &a, uint16x8_t &b)
{
    widenChromaUnits(vreinterpretq_u8_u32(vld4q_u32(reinterpret_cast<const uint32_t *>(p - 12)).val[3]), a, b);
}
#endif

void interpolateChroma(const ColumnTaps &taps, int pairs, const uint8_t *s0, uint16_t *h0,
                       const uint8_t *s1, uint16_t *h1)
{
    const uint16_t *x0 = taps.x0, *weights = taps.w;
    const int end = taps.vectorEnd;
    int i = 0;
#if defined(__aarch64__)
    const ColumnTaps local = taps;
    for (; i < local.tableEnd; i += 4) {
        const uint16x4_t w4 = vld1_u16(weights + i);
        const uint16x8_t w = vcombine_u16(vzip1_u16(w4, w4), vzip2_u16(w4, w4));
        uint16x8_t a, b;
        tableChromaUnits(s0, local, i, a, b);
        vst1q_u16(h0 + 2 * i, lerp(a, b, w));
        if (s1 != nullptr) {
            tableChromaUnits(s1, local, i, a, b);
            vst1q_u16(h1 + 2 * i, lerp(a, b, w));
        }
    }
#endif
    for (; i < end; i += 4) {
        const uint16x4_t w4 = vld1_u16(weights + i);
        const uint16x8_t w = vcombine_u16(vzip1_u16(w4, w4), vzip2_u16(w4, w4));
        uint16x8_t a, b;
#if defined(__aarch64__)
        if (x0[i] >= 12 && sixteenApart(x0 + i)) {
            unitsSixteenApart(s0 + x0[i], a, b);
            vst1q_u16(h0 + 2 * i, lerp(a, b, w));
            if (s1 != nullptr) {
                unitsSixteenApart(s1 + x0[i], a, b);
                vst1q_u16(h1 + 2 * i, lerp(a, b, w));
            }
            continue;
        }
#endif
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

namespace {

// (h1 - h0 + 128) >> 8 of 8 values: the halving subtract keeps the 17-bit difference's
// floor(d / 2), and the rounding shift by 7 of that is the rounding shift by 8 of d.
inline int16x8_t change8(uint16x8_t h0, uint16x8_t h1)
{
    return vrshrq_n_s16(vreinterpretq_s16_u16(vhsubq_u16(h1, h0)), 7);
}

inline int16_t changeOne(int h0, int h1) { return static_cast<int16_t>((h1 - h0 + 128) >> 8); }

}  // namespace

void interpolateLumaChange(const ColumnTaps &taps, int columns, const uint8_t *s0, const uint8_t *s1, int16_t *e)
{
    const uint16_t *x0 = taps.x0, *x1 = taps.x1, *weights = taps.w;
    const int end = taps.vectorEnd;
    int i = 0;
#if defined(__aarch64__)
    const ColumnTaps local = taps;
    for (; i < local.tableEnd; i += 8) {
        const uint8x8_t w = vmovn_u16(vld1q_u16(weights + i));
        vst1q_s16(e + i, change8(tableLerp(s0, local, i, w), tableLerp(s1, local, i, w)));
    }
#endif
    for (; i < end; i += 8) {
        const uint16x8_t w = vld1q_u16(weights + i);
        vst1q_s16(e + i, change8(lerpUnits(lumaUnits(s0, x0 + i), w), lerpUnits(lumaUnits(s1, x0 + i), w)));
    }
    for (; i < columns; ++i) {
        e[i] = changeOne(lerp(s0[x0[i]], s0[x1[i]], weights[i]), lerp(s1[x0[i]], s1[x1[i]], weights[i]));
    }
}

void interpolateChromaChange(const ColumnTaps &taps, int pairs, const uint8_t *s0, const uint8_t *s1, int16_t *e)
{
    const uint16_t *x0 = taps.x0, *x1 = taps.x1, *weights = taps.w;
    const int end = taps.vectorEnd;
    int i = 0;
    auto weights8 = [&](int at) {
        const uint16x4_t w4 = vld1_u16(weights + at);
        return vcombine_u16(vzip1_u16(w4, w4), vzip2_u16(w4, w4));
    };
#if defined(__aarch64__)
    const ColumnTaps local = taps;
    for (; i < local.tableEnd; i += 4) {
        const uint16x8_t w = weights8(i);
        uint16x8_t a0, b0, a1, b1;
        tableChromaUnits(s0, local, i, a0, b0);
        tableChromaUnits(s1, local, i, a1, b1);
        vst1q_s16(e + 2 * i, change8(lerp(a0, b0, w), lerp(a1, b1, w)));
    }
#endif
    for (; i < end; i += 4) {
        const uint16x8_t w = weights8(i);
        uint16x8_t a0, b0, a1, b1;
        chromaUnits(s0, x0 + i, a0, b0);
        chromaUnits(s1, x0 + i, a1, b1);
        vst1q_s16(e + 2 * i, change8(lerp(a0, b0, w), lerp(a1, b1, w)));
    }
    for (; i < pairs; ++i) {
        for (int k = 0; k < 2; ++k) {
            e[2 * i + k] = changeOne(lerp(s0[x0[i] + k], s0[x1[i] + k], weights[i]),
                                     lerp(s1[x0[i] + k], s1[x1[i] + k], weights[i]));
        }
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
    uint16_t *base = out.base, *stepHigh = out.stepHigh, *stepLow = out.stepLow;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const Split8 s = split8(vld1q_u16(h0 + i), vld1q_u16(h1 + i));
        vst1q_u16(base + i, s.base);
        vst1q_u16(stepHigh + i, s.stepHigh);
        vst1q_u16(stepLow + i, s.stepLow);
    }
    for (; i < count; ++i) {
        const int step = h1[i] - h0[i];
        base[i] = static_cast<uint16_t>(h0[i] + 128);
        stepHigh[i] = static_cast<uint16_t>(step >> 8);  // floor division by 256
        stepLow[i] = static_cast<uint16_t>(step & 0xFF);
    }
}

void blendSplit(const SplitPair &pair, int wy, int count, uint8_t *d)
{
    // Local copies: stores through d may alias the record's pointers.
    const uint16_t *base = pair.base, *stepHigh = pair.stepHigh, *stepLow = pair.stepLow;
    const uint16x8_t w = vdupq_n_u16(static_cast<uint16_t>(wy));
    auto numerator = [&](int i) {
        return blendNumerator(vld1q_u16(base + i), vld1q_u16(stepHigh + i), vld1q_u16(stepLow + i), w);
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        vst1q_u8(d + i, highBytes(numerator(i), numerator(i + 8)));
    }
    for (; i < count; ++i) {
        const int n = base[i] + wy * static_cast<int16_t>(stepHigh[i]) + ((wy * stepLow[i]) >> 8);
        d[i] = static_cast<uint8_t>(n >> 8);
    }
}

void blendSplitTwo(const SplitPair &pair, int wyA, uint8_t *dA, int wyB, uint8_t *dB, int count)
{
    const uint16_t *base = pair.base, *stepHigh = pair.stepHigh, *stepLow = pair.stepLow;
    const uint16x8_t wa = vdupq_n_u16(static_cast<uint16_t>(wyA)), wb = vdupq_n_u16(static_cast<uint16_t>(wyB));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const uint16x8_t b0 = vld1q_u16(base + i), b1 = vld1q_u16(base + i + 8);
        const uint16x8_t h0 = vld1q_u16(stepHigh + i), h1 = vld1q_u16(stepHigh + i + 8);
        const uint16x8_t l0 = vld1q_u16(stepLow + i), l1 = vld1q_u16(stepLow + i + 8);
        vst1q_u8(dA + i, highBytes(blendNumerator(b0, h0, l0, wa), blendNumerator(b1, h1, l1, wa)));
        vst1q_u8(dB + i, highBytes(blendNumerator(b0, h0, l0, wb), blendNumerator(b1, h1, l1, wb)));
    }
    if (i < count) {
        const SplitPair rest{pair.base + i, pair.stepHigh + i, pair.stepLow + i};
        blendSplit(rest, wyA, count - i, dA + i);
        blendSplit(rest, wyB, count - i, dB + i);
    }
}

}  // namespace zelto::resize_rows

#endif
