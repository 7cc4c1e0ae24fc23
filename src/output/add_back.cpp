/*
 * Finishes rows sixteen pixels at a time on the vector unit and leaves the remaining columns to
 * scalar helpers. One entry point reads its upscaled rows from memory, the other blends them from
 * split row pairs as it goes, for one or two output rows at once. Both feed the same 16-pixel
 * kernel, whose weighted or plain form is chosen once per call. Each vector loop returns the
 * column where it stopped, and the scalar tail resumes exactly there. With ZELTO_FORCE_SCALAR
 * defined, the scalar helpers do the whole range.
 */
#include "output/add_back.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/neon.h"
#include "image/split_blend.h"

namespace zelto {
namespace {

// s - u1 of 8 bytes; the wrapped unsigned difference read as signed is exact for -255..255.
int16x8_t detail(uint8x8_t s, uint8x8_t u1) { return vreinterpretq_s16_u16(vsubl_u8(s, u1)); }

// d * k / 16 rounded, halves away from zero: a negative product is lowered by one before the
// rounding shift ((p + 8) >> 4), which makes it (p + 7) >> 4. |d * k| <= 255 * 16 fits the lane.
int16x8_t weigh(int16x8_t d, uint8x8_t k)
{
    const int16x8_t p = vmulq_s16(d, vreinterpretq_s16_u16(vmovl_u8(k)));
    // The shift by 15 yields -1 for a negative p and 0 otherwise. For d = -3 and k = 8, p = -24
    // becomes -25 and (-25 + 8) >> 4 gives -2, mirroring +2 for d = 3; without it the result would
    // be -1.
    return vrshrq_n_s16(vsraq_n_s16(p, p, 15), 4);
}

// The sum lies in -255..510, so the 16-bit lane cannot overflow and the clamp to 0..255 happens
// only in the saturating narrowing.
uint8x8_t addTo(uint8x8_t u2, int16x8_t d) { return vqmovun_s16(vaddq_s16(vreinterpretq_s16_u16(vmovl_u8(u2)), d)); }

template <bool Weighted>
void addBack16(uint8x16_t vs, uint8x16_t vu1, uint8x16_t vu2, const uint8_t *weight, uint8_t *out)
{
    int16x8_t lo = detail(vget_low_u8(vs), vget_low_u8(vu1));
    int16x8_t hi = detail(vget_high_u8(vs), vget_high_u8(vu1));
    if (Weighted) {
        // Weights below 8 give k = 0 and drop the detail; 248 and above give 16, for which weigh
        // returns d unchanged.
        const uint8x16_t k = vrshrq_n_u8(vld1q_u8(weight), 4);  // (weight + 8) >> 4, 0..16
        lo = weigh(lo, vget_low_u8(k));
        hi = weigh(hi, vget_high_u8(k));
    }
    vst1q_u8(out, vcombine_u8(addTo(vget_low_u8(vu2), lo), addTo(vget_high_u8(vu2), hi)));
}

// Returns the first column not written: n = 37 gives 32, and n below 16 gives 0, leaving the whole
// row to the caller's tail.
template <bool Weighted>
int32_t addBackVector(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                      int32_t n)
{
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        addBack16<Weighted>(vld1q_u8(s + x), vld1q_u8(u1 + x), vld1q_u8(u2 + x), Weighted ? weight + x : nullptr,
                            out + x);
    }
    return x;
}

template <bool Weighted>
int32_t addBackUpscaledOne(const RowUpscale &u1, const RowUpscale &u2, const FinishRow &rowRecord, int32_t from,
                           int32_t n)
{
    const FinishRow row = rowRecord;  // stores through row.out may alias the record
    const resize_rows::SplitPair p1 = u1.split(), p2 = u2.split();
    const uint16x8_t w1 = vdupq_n_u16(static_cast<uint16_t>(row.wy1));
    const uint16x8_t w2 = vdupq_n_u16(static_cast<uint16_t>(row.wy2));
    int32_t x = from;
    for (; x + 16 <= n; x += 16) {
        addBack16<Weighted>(vld1q_u8(row.s + x), resize_rows::blendSplit16(p1, w1, x),
                            resize_rows::blendSplit16(p2, w2, x), Weighted ? row.weight + x : nullptr, row.out + x);
    }
    return x;
}

// A split pair's 16 values from x, loaded once for two blends.
struct Split16 {
    uint16x8_t base[2], stepHigh[2], stepLow[2];
};

inline Split16 loadSplit16(const resize_rows::SplitPair &p, int32_t x)
{
    return {{vld1q_u16(p.base + x), vld1q_u16(p.base + x + 8)},
            {vld1q_u16(p.stepHigh + x), vld1q_u16(p.stepHigh + x + 8)},
            {vld1q_u16(p.stepLow + x), vld1q_u16(p.stepLow + x + 8)}};
}

inline uint8x16_t blend16(const Split16 &p, uint16x8_t wy)
{
    using resize_rows::blendNumerator;
    // Picking the odd bytes keeps the high byte of each 16-bit numerator, a division by 256 and a
    // narrowing in one step: 0x7f80 becomes 0x7f.
    return vuzp2q_u8(vreinterpretq_u8_u16(blendNumerator(p.base[0], p.stepHigh[0], p.stepLow[0], wy)),
                     vreinterpretq_u8_u16(blendNumerator(p.base[1], p.stepHigh[1], p.stepLow[1], wy)));
}

template <bool Weighted>
int32_t addBackUpscaledTwo(const RowUpscale &u1, const RowUpscale &u2, const FinishRow &rowA, const FinishRow &rowB,
                           int32_t from, int32_t n)
{
    // Local copies: stores through the output rows may alias the records.
    const FinishRow a = rowA, b = rowB;
    const resize_rows::SplitPair p1 = u1.split(), p2 = u2.split();
    const uint16x8_t a1 = vdupq_n_u16(static_cast<uint16_t>(a.wy1)), a2 = vdupq_n_u16(static_cast<uint16_t>(a.wy2));
    const uint16x8_t b1 = vdupq_n_u16(static_cast<uint16_t>(b.wy1)), b2 = vdupq_n_u16(static_cast<uint16_t>(b.wy2));
    int32_t x = from;
    for (; x + 16 <= n; x += 16) {
        // Both rows blend the same source pairs and differ only in their vertical weights, so one
        // load serves both.
        const Split16 s1 = loadSplit16(p1, x), s2 = loadSplit16(p2, x);
        addBack16<Weighted>(vld1q_u8(a.s + x), blend16(s1, a1), blend16(s2, a2), Weighted ? a.weight + x : nullptr,
                            a.out + x);
        addBack16<Weighted>(vld1q_u8(b.s + x), blend16(s1, b1), blend16(s2, b2), Weighted ? b.weight + x : nullptr,
                            b.out + x);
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

void addBackUpscaledRows(const RowUpscale &u1, const RowUpscale &u2, const FinishRow *rows, int count,
                         int32_t from, int32_t to)
{
    // Only the first row is asked, so two rows passed together must both have a weight row or both
    // have none.
    const bool weighted = rows[0].weight != nullptr;
    int32_t done = 0;
    if (count == 2) {
        done = weighted ? addBackUpscaledTwo<true>(u1, u2, rows[0], rows[1], from, to)
                        : addBackUpscaledTwo<false>(u1, u2, rows[0], rows[1], from, to);
    } else {
        done = weighted ? addBackUpscaledOne<true>(u1, u2, rows[0], from, to)
                        : addBackUpscaledOne<false>(u1, u2, rows[0], from, to);
    }
    // The rows share one column range, so a single stop column holds for both. A range shorter
    // than 16 leaves done at from.
    for (int r = 0; r < count; ++r) {
        addBackUpscaledTail(u1, u2, rows[r], done, to);
    }
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void addBackRow(const uint8_t *s, const uint8_t *u1, const uint8_t *u2, const uint8_t *weight, uint8_t *out,
                int32_t n)
{
    addBackRowRef(s, u1, u2, weight, out, n);
}

void addBackUpscaledRows(const RowUpscale &u1, const RowUpscale &u2, const FinishRow *rows, int count,
                         int32_t from, int32_t to)
{
    for (int r = 0; r < count; ++r) {
        addBackUpscaledTail(u1, u2, rows[r], from, to);
    }
}

}  // namespace zelto

#endif
