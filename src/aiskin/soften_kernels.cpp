// Soften kernels on the vector unit, 16 bytes per step with saturating byte arithmetic; the
// remainder of a plane goes through the scalar reference.
#include "aiskin/soften_kernels.h"

#ifndef ZELTO_FORCE_SCALAR

#include "image/divide255.h"

namespace zelto {
namespace {

inline uint8x16_t strength16(uint8x16_t c, uint8x16_t e, uint8x8_t scale, uint8x16_t floor)
{
    // Saturating additions of non-negative terms are the sums capped at 255.
    const uint8x16_t g = vmvnq_u8(vqaddq_u8(c, vshrq_n_u8(c, 2)));
    const uint8x16_t excess = vqsubq_u8(e, vqaddq_u8(c, c));
    const uint8x16_t a = vqaddq_u8(excess, excess);
    uint8x16_t v = vqaddq_u8(vqaddq_u8(vqaddq_u8(g, g), g), vshrq_n_u8(g, 3));
    v = vmaxq_u8(vqaddq_u8(v, a), floor);
    // v * scale stays below 2^15 for scale <= 128; the narrowing caps at 255.
    const uint16x8_t lo = vshrq_n_u16(vmull_u8(vget_low_u8(v), scale), 7);
    const uint16x8_t hi = vshrq_n_u16(vmull_u8(vget_high_u8(v), scale), 7);
    return vcombine_u8(vqmovn_u16(lo), vqmovn_u16(hi));
}

// (o * w + i * (255 - w)) / 255 rounded, for 16 bytes.
inline uint8x16_t blend16(uint8x16_t o, uint8x16_t i, uint8x16_t w, uint8x16_t iw)
{
    const uint16x8_t lo = vmlal_u8(vmull_u8(vget_low_u8(o), vget_low_u8(w)), vget_low_u8(i), vget_low_u8(iw));
    const uint16x8_t hi = vmlal_u8(vmull_u8(vget_high_u8(o), vget_high_u8(w)), vget_high_u8(i), vget_high_u8(iw));
    return vcombine_u8(divide255Rounded(lo), divide255Rounded(hi));
}

}  // namespace

#if defined(__aarch64__)
// The table as four 64-byte quarters: an index outside a quarter's range reads 0, so the
// four lookups at index, index - 64, index - 128 and index - 192 OR to the entry.
void edgeLookup(const uint8_t *a, const uint8_t *b, const uint8_t *table, uint8_t *out, int32_t count)
{
    uint8x16x4_t quarter[4];
    for (int q = 0; q < 4; ++q) {
        quarter[q] = vld1q_u8_x4(table + 64 * q);
    }
    const uint8x16_t step = vdupq_n_u8(64);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint8x16_t index = vabdq_u8(vld1q_u8(a + i), vld1q_u8(b + i));
        uint8x16_t r = vqtbl4q_u8(quarter[0], index);
        for (int q = 1; q < 4; ++q) {
            index = vsubq_u8(index, step);
            r = vorrq_u8(r, vqtbl4q_u8(quarter[q], index));
        }
        vst1q_u8(out + i, r);
    }
    edgeLookupRef(a + i, b + i, table, out + i, count - i);
}
#else
// Other processors' baseline vector units have no byte table lookup (the translation would
// do it lane by lane): the differences are taken 16 at a time and read from the table.
void edgeLookup(const uint8_t *a, const uint8_t *b, const uint8_t *table, uint8_t *out, int32_t count)
{
    int32_t i = 0;
    uint8_t index[16];
    for (; i + 16 <= count; i += 16) {
        vst1q_u8(index, vabdq_u8(vld1q_u8(a + i), vld1q_u8(b + i)));
        for (int k = 0; k < 16; ++k) {
            out[i + k] = table[index[k]];
        }
    }
    edgeLookupRef(a + i, b + i, table, out + i, count - i);
}
#endif

void softenStrength(const uint8_t *contrast, const uint8_t *edge, int32_t scale, uint8_t floor, uint8_t *out,
                    int32_t count)
{
    const uint8x8_t s = vdup_n_u8(static_cast<uint8_t>(scale));
    const uint8x16_t least = vdupq_n_u8(floor);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        vst1q_u8(out + i, strength16(vld1q_u8(contrast + i), vld1q_u8(edge + i), s, least));
    }
    softenStrengthRef(contrast + i, edge + i, scale, floor, out + i, count - i);
}

void blendNetOutput(const uint8_t *alpha, const uint8_t *soften, const uint8_t *face,
                    const uint8_t *netOut, uint8_t *bgr, int32_t pixels)
{
    int32_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const uint8x16_t w = vminq_u8(vminq_u8(vld1q_u8(alpha + i), vld1q_u8(soften + i)), vld1q_u8(face + i));
        // Each pixel's weight for its three bytes, so the 48 bytes blend in place in their
        // packed order.
        uint8_t weights[48];
        vst3q_u8(weights, (uint8x16x3_t{{w, w, w}}));
        for (int c = 0; c < 3; ++c) {
            const uint8x16_t wc = vld1q_u8(weights + 16 * c);
            uint8_t *in = bgr + 3 * i + 16 * c;
            vst1q_u8(in, blend16(vld1q_u8(netOut + 3 * i + 16 * c), vld1q_u8(in), wc, vmvnq_u8(wc)));
        }
    }
    blendNetOutputRef(alpha + i, soften + i, face + i, netOut + 3 * i, bgr + 3 * i, pixels - i);
}

}  // namespace zelto

#else

namespace zelto {

void edgeLookup(const uint8_t *a, const uint8_t *b, const uint8_t *table, uint8_t *out, int32_t count)
{
    edgeLookupRef(a, b, table, out, count);
}

void softenStrength(const uint8_t *contrast, const uint8_t *edge, int32_t scale, uint8_t floor, uint8_t *out,
                    int32_t count)
{
    softenStrengthRef(contrast, edge, scale, floor, out, count);
}

void blendNetOutput(const uint8_t *alpha, const uint8_t *soften, const uint8_t *face,
                    const uint8_t *netOut, uint8_t *bgr, int32_t pixels)
{
    blendNetOutputRef(alpha, soften, face, netOut, bgr, pixels);
}

}  // namespace zelto

#endif
