// The 8-pixel groups of long warp spans on the vector unit: positions and 7-bit weights in
// 32-bit lanes, the four template neighbours of each pixel gathered as two 16-bit pairs, and
// the two bilinear stages in 16-bit lanes with the reference's truncating shifts.
#include "mask/triangle_warp.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <cstring>

#include "image/neon.h"

namespace zelto {
namespace {

struct Lanes8 {
    int32x4_t lo;
    int32x4_t hi;
};

Lanes8 positions(int32_t start, int32_t step)
{
    static const int32_t kIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int32x4_t base = vdupq_n_s32(start);
    const int32x4_t d = vdupq_n_s32(step);
    return {vmlaq_s32(base, vld1q_s32(kIndex), d), vmlaq_s32(base, vld1q_s32(kIndex + 4), d)};
}

// Integer part limited to 0..limit and the 12-bit fraction shifted to 7 bits, both as 16 bits.
void splitFixed(const Lanes8 &p, int32_t limit, int16x8_t &whole, uint16x8_t &frac)
{
    const int32x4_t zero = vdupq_n_s32(0);
    const int32x4_t top = vdupq_n_s32(limit);
    const int32x4_t lo = vminq_s32(vmaxq_s32(vshrq_n_s32(p.lo, 12), zero), top);
    const int32x4_t hi = vminq_s32(vmaxq_s32(vshrq_n_s32(p.hi, 12), zero), top);
    whole = vcombine_s16(vmovn_s32(lo), vmovn_s32(hi));
    const int32x4_t mask = vdupq_n_s32(4095);
    frac = vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(vshrq_n_s32(vandq_s32(p.lo, mask), 5))),
                        vmovn_u32(vreinterpretq_u32_s32(vshrq_n_s32(vandq_s32(p.hi, mask), 5))));
}

// (a (128 - f) + b f) >> 7 on 16-bit lanes; the sum stays below 32768.
uint16x8_t lerp7(uint16x8_t a, uint16x8_t b, uint16x8_t f)
{
    return vshrq_n_u16(vmlaq_u16(vmulq_u16(a, vsubq_u16(vdupq_n_u16(128), f)), b, f), 7);
}

void group8(uint8_t *dst, const Lanes8 &px, const Lanes8 &py, const Image *t)
{
    int16x8_t ix;
    int16x8_t iy;
    uint16x8_t fx;
    uint16x8_t fy;
    splitFixed(px, t->width - 2, ix, fx);
    splitFixed(py, t->height - 2, iy, fy);
    int16_t xs[8];
    int16_t ys[8];
    vst1q_s16(xs, ix);
    vst1q_s16(ys, iy);
    const int32_t stride = t->stride[0];
    uint16_t upper[8];
    uint16_t lower[8];
    for (int i = 0; i < 8; ++i) {
        const uint8_t *p = t->data[0] + ys[i] * stride + xs[i];
        std::memcpy(&upper[i], p, 2);  // little-endian: low byte p(x), high byte p(x + 1)
        std::memcpy(&lower[i], p + stride, 2);
    }
    const uint16x8_t up = vld1q_u16(upper);
    const uint16x8_t low = vld1q_u16(lower);
    const uint16x8_t byteMask = vdupq_n_u16(0xff);
    const uint16x8_t top = lerp7(vandq_u16(up, byteMask), vshrq_n_u16(up, 8), fx);
    const uint16x8_t bottom = lerp7(vandq_u16(low, byteMask), vshrq_n_u16(low, 8), fx);
    vst1_u8(dst, vqmovn_u16(lerp7(top, bottom, fy)));
}

}  // namespace

void sampleGroups8(uint8_t *dst, int32_t groups, int32_t px, int32_t py, int32_t dx, int32_t dy,
                   const Image *templ)
{
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t offset = g * 8;
        group8(dst + offset, positions(px + offset * dx, dx), positions(py + offset * dy, dy), templ);
    }
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void sampleGroups8(uint8_t *dst, int32_t groups, int32_t px, int32_t py, int32_t dx, int32_t dy,
                   const Image *templ)
{
    sampleGroups8Ref(dst, groups, px, py, dx, dy, templ);
}

}  // namespace zelto

#endif
