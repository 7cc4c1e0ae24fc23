// Vector row sampling of the face-shape warp, 8 pixels per step from a multiple of 8; the
// pixels before and after the whole groups go one by one through the reference. Positions and
// weights are computed in vectors, the four samples of each pixel are gathered one by one (the
// field moves every pixel differently), and the two bilinear passes run on 8 lanes of 16 bits:
// with 4-bit weights the largest sum, 255 * 16 * 16, fits.
#include "shape/shape_kernels.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include "image/neon.h"

namespace zelto {
namespace {

constexpr int32_t kGroup = 8;

// Sample offsets and weights of 8 pixels.
struct Taps {
    int32_t offset[kGroup];
    int32_t right[kGroup];
    int32_t down[kGroup];
    uint16x8_t fx, fy;
};

// The positions of 4 pixels x0 .. x0 + 3 of one cell (cell i, first in-cell index j0).
void position4(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, int32_t cell, int32_t shift,
               int32x4_t &p, int32x4_t &q)
{
    const int32_t i = x0 / cell;
    const int32_t lanes[4] = {0, 1, 2, 3};
    const int32x4_t j = vaddq_s32(vld1q_s32(lanes), vdupq_n_s32(x0 % cell));
    const int32_t *n = nodes + 2 * i;
    // D = n0 cell + (n1 - n0) j, which equals n0 (cell - j) + n1 j exactly.
    const int32x4_t dx = vmlaq_s32(vdupq_n_s32(n[0] * cell), vdupq_n_s32(n[2] - n[0]), j);
    const int32x4_t dy = vmlaq_s32(vdupq_n_s32(n[1] * cell), vdupq_n_s32(n[3] - n[1]), j);
    const int32x4_t down = vdupq_n_s32(-shift);  // a rounding shift right
    const int32x4_t x16 = vshlq_n_s32(vaddq_s32(vld1q_s32(lanes), vdupq_n_s32(x0)), 4);
    p = vaddq_s32(x16, vrshlq_s32(dx, down));
    q = vaddq_s32(vdupq_n_s32(16 * y), vrshlq_s32(dy, down));
    p = vminq_s32(vmaxq_s32(p, vdupq_n_s32(0)), vdupq_n_s32(16 * (src.width - 1)));
    q = vminq_s32(vmaxq_s32(q, vdupq_n_s32(0)), vdupq_n_s32(16 * (src.height - 1)));
}

void taps4(const WarpSource &src, int32x4_t p, int32x4_t q, int32_t pixelBytes, int32_t *offset, int32_t *right,
           int32_t *down)
{
    const int32x4_t ix = vshrq_n_s32(p, 4);
    const int32x4_t iy = vshrq_n_s32(q, 4);
    const int32x4_t bytes = vdupq_n_s32(pixelBytes);
    const int32x4_t stride = vdupq_n_s32(src.stride);
    vst1q_s32(offset, vmlaq_s32(vmulq_s32(ix, bytes), iy, stride));
    vst1q_s32(right, vmulq_s32(vsubq_s32(vminq_s32(vaddq_s32(ix, vdupq_n_s32(1)), vdupq_n_s32(src.width - 1)), ix), bytes));
    vst1q_s32(down, vmulq_s32(vsubq_s32(vminq_s32(vaddq_s32(iy, vdupq_n_s32(1)), vdupq_n_s32(src.height - 1)), iy), stride));
}

uint16x8_t fraction(int32x4_t lo, int32x4_t hi)
{
    const int32x4_t mask = vdupq_n_s32(15);
    return vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(vandq_s32(lo, mask))),
                        vmovn_u32(vreinterpretq_u32_s32(vandq_s32(hi, mask))));
}

// 8 pixels from x0: one cell of luma, two of chroma.
Taps tapsOf(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, int32_t cell, int32_t shift,
            int32_t pixelBytes)
{
    Taps t;
    int32x4_t p0, q0, p1, q1;
    position4(src, nodes, y, x0, cell, shift, p0, q0);
    position4(src, nodes, y, x0 + 4, cell, shift, p1, q1);
    taps4(src, p0, q0, pixelBytes, t.offset, t.right, t.down);
    taps4(src, p1, q1, pixelBytes, t.offset + 4, t.right + 4, t.down + 4);
    t.fx = fraction(p0, p1);
    t.fy = fraction(q0, q1);
    return t;
}

// The bilinear blend of 8 pixels' four samples.
uint8x8_t blend(uint8x8_t a, uint8x8_t b, uint8x8_t c, uint8x8_t d, uint16x8_t fx, uint16x8_t fy)
{
    const uint16x8_t sixteen = vdupq_n_u16(16);
    const uint16x8_t gx = vsubq_u16(sixteen, fx);
    const uint16x8_t top = vmlaq_u16(vmulq_u16(vmovl_u8(a), gx), vmovl_u8(b), fx);
    const uint16x8_t bottom = vmlaq_u16(vmulq_u16(vmovl_u8(c), gx), vmovl_u8(d), fx);
    return vrshrn_n_u16(vmlaq_u16(vmulq_u16(top, vsubq_u16(sixteen, fy)), bottom, fy), 8);
}

void gather(const uint8_t *s, const Taps &t, uint8_t *a, uint8_t *b, uint8_t *c, uint8_t *d)
{
    for (int32_t k = 0; k < kGroup; ++k) {
        const uint8_t *p = s + t.offset[k];
        a[k] = p[0];
        b[k] = p[t.right[k]];
        c[k] = p[t.down[k]];
        d[k] = p[t.down[k] + t.right[k]];
    }
}

void lumaGroup(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    const Taps t = tapsOf(src, nodes, y, x0, kLumaCell, kLumaShift, 1);
    uint8_t a[kGroup], b[kGroup], c[kGroup], d[kGroup];
    gather(src.data, t, a, b, c, d);
    vst1_u8(out + x0, blend(vld1_u8(a), vld1_u8(b), vld1_u8(c), vld1_u8(d), t.fx, t.fy));
}

void chromaGroup(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    const Taps t = tapsOf(src, nodes, y, x0, kChromaCell, kChromaShift, 2);
    uint8_t a[2 * kGroup], b[2 * kGroup], c[2 * kGroup], d[2 * kGroup];
    gather(src.data, t, a, b, c, d);
    gather(src.data + 1, t, a + kGroup, b + kGroup, c + kGroup, d + kGroup);
    uint8x8x2_t result;
    for (int32_t ch = 0; ch < 2; ++ch) {
        result.val[ch] = blend(vld1_u8(a + kGroup * ch), vld1_u8(b + kGroup * ch), vld1_u8(c + kGroup * ch),
                               vld1_u8(d + kGroup * ch), t.fx, t.fy);
    }
    vst2_u8(out + 2 * x0, result);
}

template <class Group, class Ref>
void warpRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out,
             Group group, Ref ref)
{
    const int32_t head = first % kGroup == 0 ? first : first + (kGroup - first % kGroup);
    if (head >= end) {
        ref(src, nodes, y, first, end, out);
        return;
    }
    ref(src, nodes, y, first, head, out);
    int32_t x = head;
    for (; x + kGroup <= end; x += kGroup) {
        group(src, nodes, y, x, out);
    }
    ref(src, nodes, y, x, end, out);
}

}  // namespace

void warpLumaRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpRow(src, nodes, y, first, end, out, lumaGroup, warpLumaRowRef);
}

void warpChromaRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpRow(src, nodes, y, first, end, out, chromaGroup, warpChromaRowRef);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void warpLumaRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpLumaRowRef(src, nodes, y, first, end, out);
}

void warpChromaRow(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpChromaRowRef(src, nodes, y, first, end, out);
}

}  // namespace zelto

#endif
