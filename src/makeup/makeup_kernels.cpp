// Vector make-up blends: 16 pixels of both rows and their 8 chroma pairs per step, in 16-bit
// lanes where products need them (every product below fits: at most 255 x 256 unsigned or
// 255 x 127 signed).
#include "makeup/makeup_kernels.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/neon.h"

namespace zelto {
namespace {

// Blends make-up in place into two luma rows and the interleaved chroma row they share. Each
// row-pair function scales its masks by the effect's gain into per-pixel weights, changes both
// luma rows by them, and averages each 2 x 2 block of weights for its chroma pair. Tint pulls
// chroma to a colour, shift adds offsets, and whiten pulls it toward neutral 128 on bright, pale
// pixels. Whole steps of 16 columns run in vectors and the remaining columns go to the Ref
// functions, which take the entire row under ZELTO_FORCE_SCALAR.
constexpr int32_t kStep = 16;

// (a g + 128) >> 8 for 16 bytes, g up to 256.
uint8x16_t scaleBytes(uint8x16_t a, uint16x8_t g)
{
    // The bytes are widened first because 255 x 256 = 65280 needs all 16 bits; a gain of 256
    // returns each byte unchanged.
    return vcombine_u8(vrshrn_n_u16(vmulq_u16(vmovl_u8(vget_low_u8(a)), g), 8),
                       vrshrn_n_u16(vmulq_u16(vmovl_u8(vget_high_u8(a)), g), 8));
}

// (a b + 128) >> 8 for 16 bytes.
uint8x16_t mulBytes(uint8x16_t a, uint8x16_t b)
{
    // Two full weights give 254, not 255: (65025 + 128) >> 8.
    return vcombine_u8(vrshrn_n_u16(vmull_u8(vget_low_u8(a), vget_low_u8(b)), 8),
                       vrshrn_n_u16(vmull_u8(vget_high_u8(a), vget_high_u8(b)), 8));
}

// The weight of each chroma pair: the rounded mean of its four pixels' weights.
uint8x8_t pairWeights(uint8x16_t w0, uint8x16_t w1)
{
    const uint16x8_t low = vaddl_u8(vget_low_u8(w0), vget_low_u8(w1));
    const uint16x8_t high = vaddl_u8(vget_high_u8(w0), vget_high_u8(w1));
    // The pairwise add keeps column order, low half first. Weights 10, 20 over 30, 41 sum to 101
    // and give 25.
    return vrshrn_n_u16(vpaddq_u16(low, high), 2);
}

// Each of 8 bytes twice, for the two bytes of its chroma pair or the two columns it serves.
uint8x16_t doubled(uint8x8_t v)
{
    const uint8x8x2_t z = vzip_u8(v, v);
    return vcombine_u8(z.val[0], z.val[1]);
}

// (c (256 - w) + t w + 128) >> 8 for 8 bytes.
uint8x8_t towardHalf(uint8x8_t c, uint8x8_t t, uint8x8_t w)
{
    // 256 does not fit a byte, hence the 16-bit lanes. Weight 0 keeps c exactly, while 255 still
    // leaves 1/256 of it.
    const uint16x8_t keep = vsubq_u16(vdupq_n_u16(256), vmovl_u8(w));
    return vrshrn_n_u16(vmlal_u8(vmulq_u16(vmovl_u8(c), keep), t, w), 8);
}

uint8x16_t toward(uint8x16_t c, uint8x16_t t, uint8x16_t w)
{
    return vcombine_u8(towardHalf(vget_low_u8(c), vget_low_u8(t), vget_low_u8(w)),
                       towardHalf(vget_high_u8(c), vget_high_u8(t), vget_high_u8(w)));
}

// clamp(y + ((w shift + 128) >> 8)) for 8 bytes.
uint8x8_t shiftedHalf(uint8x8_t y, uint8x8_t w, int16x8_t shift)
{
    // The product fits a signed lane only while the shift stays within the -127 to 127 that the
    // caller clamps to; 255 x 129 would already wrap.
    const int16x8_t d = vrshrq_n_s16(vmulq_s16(vreinterpretq_s16_u16(vmovl_u8(w)), shift), 8);
    return vqmovun_s16(vaddq_s16(vreinterpretq_s16_u16(vmovl_u8(y)), d));
}

// One shift vector serves both halves: each starts on an even byte, so shifts that alternate by
// chroma plane stay in phase.
uint8x16_t shifted(uint8x16_t y, uint8x16_t w, int16x8_t shift)
{
    return vcombine_u8(shiftedHalf(vget_low_u8(y), vget_low_u8(w), shift),
                       shiftedHalf(vget_high_u8(y), vget_high_u8(w), shift));
}

}  // namespace

void tintRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                 const TintParams &p)
{
    const uint16x8_t gain = vdupq_n_u16(static_cast<uint16_t>(p.gain));
    const int16x8_t shift = vdupq_n_s16(static_cast<int16_t>(p.lumaShift));
    // The low byte of a lane comes first in memory, so target0 lands on the first byte of each
    // chroma pair.
    const uint8x16_t target =
        vreinterpretq_u8_u16(vdupq_n_u16(static_cast<uint16_t>(p.target0 | (p.target1 << 8))));
    // A width of 38 gives 32 columns here and 6 to the Ref call; below 16 the loop does not run.
    // No load or store passes the row's end.
    const int32_t whole = width - width % kStep;
    for (int32_t x = 0; x < whole; x += kStep) {
        const uint8x16_t w0 = scaleBytes(vld1q_u8(m0 + x), gain);
        const uint8x16_t w1 = scaleBytes(vld1q_u8(m1 + x), gain);
        vst1q_u8(y0 + x, shifted(vld1q_u8(y0 + x), w0, shift));
        vst1q_u8(y1 + x, shifted(vld1q_u8(y1 + x), w1, shift));
        vst1q_u8(uv + x, toward(vld1q_u8(uv + x), target, doubled(pairWeights(w0, w1))));
    }
    tintRowPairRef(y0 + whole, y1 + whole, uv + whole, m0 + whole, m1 + whole, width - whole, p);
}

// Adds offsets instead of blending to a colour, so the skin's own variation stays, except where a
// byte saturates. A negative shift0 is cut to 16 bits before packing, or its sign bits would
// overwrite shift1.
void shiftRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                  const ShiftParams &p)
{
    const uint16x8_t gain = vdupq_n_u16(static_cast<uint16_t>(p.gain));
    const int16x8_t lumaShift = vdupq_n_s16(static_cast<int16_t>(p.lumaShift));
    // The two chroma planes' shifts alternate along the row.
    const int16x8_t chromaShift = vreinterpretq_s16_s32(vdupq_n_s32(static_cast<int32_t>(
        static_cast<uint16_t>(p.shift0) | (static_cast<uint32_t>(static_cast<uint16_t>(p.shift1)) << 16))));
    const int32_t whole = width - width % kStep;
    for (int32_t x = 0; x < whole; x += kStep) {
        const uint8x16_t w0 = scaleBytes(vld1q_u8(m0 + x), gain);
        const uint8x16_t w1 = scaleBytes(vld1q_u8(m1 + x), gain);
        vst1q_u8(y0 + x, shifted(vld1q_u8(y0 + x), w0, lumaShift));
        vst1q_u8(y1 + x, shifted(vld1q_u8(y1 + x), w1, lumaShift));
        vst1q_u8(uv + x, shifted(vld1q_u8(uv + x), doubled(pairWeights(w0, w1)), chromaShift));
    }
    shiftRowPairRef(y0 + whole, y1 + whole, uv + whole, m0 + whole, m1 + whole, width - whole, p);
}

namespace {

// Per chroma pair: min(255, (24 - min(max(|V - 128|, |U - 128| >> 1), 24)) 32).
uint8x8_t saturationWeights(uint8x8x2_t pairs, bool vFirst)
{
    const uint8x8_t mid = vdup_n_u8(128);
    const uint8x8_t v = vFirst ? pairs.val[0] : pairs.val[1];
    const uint8x8_t u = vFirst ? pairs.val[1] : pairs.val[0];
    // V counts fully and U at half, so U may stray twice as far. The cap at 24 keeps the
    // subtraction below from wrapping.
    const uint8x8_t d = vmin_u8(vmax_u8(vabd_u8(v, mid), vshr_n_u8(vabd_u8(u, mid), 1)), vdup_n_u8(24));
    // Full weight holds up to a distance of 16 (8 x 32 = 256, saturated to 255), then falls: 20
    // gives 128 and 24 gives 0.
    return vqmovn_u16(vmull_u8(vsub_u8(vdup_n_u8(24), d), vdup_n_u8(32)));
}

uint8x16_t teethWeights(uint8x16_t y, uint8x16_t m, uint8x16_t sat, uint8x16_t floor, uint16x8_t gain)
{
    // min(255, 16 max(0, y - floor)): all ones where the shift would overflow.
    const uint8x16_t above = vqsubq_u8(y, floor);
    // An excess of 15 gives 240; 16 would shift out to 0, so the comparison forces 255 from there
    // on.
    const uint8x16_t br = vorrq_u8(vshlq_n_u8(above, 4), vcgtq_u8(above, vdupq_n_u8(15)));
    // A zero in the mask, brightness or saturation weight leaves the pixel alone. Rounding at each
    // product caps the result at 253.
    return scaleBytes(mulBytes(mulBytes(m, br), sat), gain);
}

// Adds at most 14 levels, saturating at 255; weights below 10 round to no lift.
uint8x16_t lifted(uint8x16_t y, uint8x16_t w)
{
    const uint8x8_t lift = vdup_n_u8(14);
    const uint8x16_t add = vcombine_u8(vrshrn_n_u16(vmull_u8(vget_low_u8(w), lift), 8),
                                       vrshrn_n_u16(vmull_u8(vget_high_u8(w), lift), 8));
    return vqaddq_u8(y, add);
}

}  // namespace

void whitenRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                   const WhitenParams &p)
{
    const uint16x8_t gain = vdupq_n_u16(static_cast<uint16_t>(p.gain));
    const uint8x16_t floor = vdupq_n_u8(static_cast<uint8_t>(p.lumaFloor));
    const uint8x8_t mid = vdup_n_u8(128);
    const int32_t whole = width - width % kStep;
    for (int32_t x = 0; x < whole; x += kStep) {
        uint8x8x2_t pairs = vld2_u8(uv + x);
        // Saturation is known per chroma pair, so one weight serves two columns in both rows.
        const uint8x16_t sat = doubled(saturationWeights(pairs, p.vFirst));
        // Both rows are read before any store, so the weights come from the unpainted luma.
        const uint8x16_t l0 = vld1q_u8(y0 + x), l1 = vld1q_u8(y1 + x);
        const uint8x16_t w0 = teethWeights(l0, vld1q_u8(m0 + x), sat, floor, gain);
        const uint8x16_t w1 = teethWeights(l1, vld1q_u8(m1 + x), sat, floor, gain);
        vst1q_u8(y0 + x, lifted(l0, w0));
        vst1q_u8(y1 + x, lifted(l1, w1));
        // Chroma takes 7/8 of the averaged weight, so even the strongest whitening keeps some of
        // the original tint: 253 becomes 221 of 256.
        const uint8x8_t wn = vrshrn_n_u16(vmull_u8(pairWeights(w0, w1), vdup_n_u8(224)), 8);
        pairs.val[0] = towardHalf(pairs.val[0], mid, wn);
        pairs.val[1] = towardHalf(pairs.val[1], mid, wn);
        vst2_u8(uv + x, pairs);
    }
    // The tail starts at a multiple of 16, hence on a chroma pair's first byte.
    whitenRowPairRef(y0 + whole, y1 + whole, uv + whole, m0 + whole, m1 + whole, width - whole, p);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

// The signatures match the vector branch, so callers need not know which one was built.
void tintRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                 const TintParams &p)
{
    tintRowPairRef(y0, y1, uv, m0, m1, width, p);
}

void shiftRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                  const ShiftParams &p)
{
    shiftRowPairRef(y0, y1, uv, m0, m1, width, p);
}

void whitenRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                   const WhitenParams &p)
{
    whitenRowPairRef(y0, y1, uv, m0, m1, width, p);
}

}  // namespace zelto

#endif
