// Vector row sampling of the face-shape warp, 8 pixels per step from a multiple of 8; the
// pixels before and after the whole groups go one by one through the reference. Positions and
// weights are computed in vectors; the samples are loaded a pixel at a time, each with its
// right neighbour (the field moves every pixel differently), except on Arm where a group's
// samples lie in one 16-pixel window of two rows and table lookups take them from it. The two
// bilinear passes run on 8 lanes of 16 bits: with 4-bit weights the largest sum, 255 * 16 * 16,
// fits. The sums D with the half added stay within int32 for displacements under 2^16 pixels.
#include "shape/shape_kernels.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <cstring>

#include "image/neon.h"

namespace zelto {
namespace {

constexpr int32_t kGroup = 8;

// Clamped positions (1/16 pixel) of 8 pixels and their fractions.
struct Taps {
    int32_t p[kGroup];
    int32_t q[kGroup];
    uint16x8_t fx, fy;
};

// {0, s, 2 s, 3 s}. Arm multiplies by the lane numbers in one instruction; SSE2, under SIMDe,
// has no 32-bit multiply, so there the steps are summed from masked copies of s.
int32x4_t steps(int32_t s)
{
#if defined(__aarch64__)
    static const int32_t kLanes[4] = {0, 1, 2, 3};
    return vmulq_n_s32(vld1q_s32(kLanes), s);
#else
    static const uint32_t kFrom1[4] = {0, ~0u, ~0u, ~0u}, kFrom2[4] = {0, 0, ~0u, ~0u}, kFrom3[4] = {0, 0, 0, ~0u};
    const uint32x4_t v = vreinterpretq_u32_s32(vdupq_n_s32(s));
    const uint32x4_t sum = vaddq_u32(vaddq_u32(vandq_u32(v, vld1q_u32(kFrom1)), vandq_u32(v, vld1q_u32(kFrom2))),
                                     vandq_u32(v, vld1q_u32(kFrom3)));
    return vreinterpretq_s32_u32(sum);
#endif
}

// The clamped positions of `count` (4 or 8) pixels x0 ... of one cell: along the cell the sums
// D grow by a constant step per pixel.
template <int32_t kShift, int32_t kCount>
void positions(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, int32_t cell, int32_t *p,
               int32_t *q)
{
    static const int32_t kColumns[4] = {0, 16, 32, 48};
    const int32_t *n = nodes + 2 * (x0 / cell);
    const int32_t j = x0 % cell;
    const int32_t half = 1 << (kShift - 1);
    const int32_t stepX = n[2] - n[0], stepY = n[3] - n[1];
    int32x4_t sumX = vaddq_s32(vdupq_n_s32(n[0] * cell + stepX * j + half), steps(stepX));
    int32x4_t sumY = vaddq_s32(vdupq_n_s32(n[1] * cell + stepY * j + half), steps(stepY));
    int32x4_t column = vaddq_s32(vdupq_n_s32(16 * x0), vld1q_s32(kColumns));
    const int32x4_t zero = vdupq_n_s32(0);
    const int32x4_t right = vdupq_n_s32(16 * (src.width - 1)), bottom = vdupq_n_s32(16 * (src.height - 1));
    const int32x4_t row = vdupq_n_s32(16 * y);
    for (int32_t k = 0; k < kCount; k += 4) {
        const int32x4_t px = vaddq_s32(column, vshrq_n_s32(sumX, kShift));
        const int32x4_t py = vaddq_s32(row, vshrq_n_s32(sumY, kShift));
        vst1q_s32(p + k, vminq_s32(vmaxq_s32(px, zero), right));
        vst1q_s32(q + k, vminq_s32(vmaxq_s32(py, zero), bottom));
        sumX = vaddq_s32(sumX, vdupq_n_s32(4 * stepX));
        sumY = vaddq_s32(sumY, vdupq_n_s32(4 * stepY));
        column = vaddq_s32(column, vdupq_n_s32(64));
    }
}

uint16x8_t fraction(const int32_t *v)
{
    const int32x4_t mask = vdupq_n_s32(15);
    return vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(vandq_s32(vld1q_s32(v), mask))),
                        vmovn_u32(vreinterpretq_u32_s32(vandq_s32(vld1q_s32(v + 4), mask))));
}

// 8 pixels from x0: one cell of luma, two of chroma.
template <int32_t kShift>
Taps tapsOf(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, int32_t cell)
{
    Taps t;
    if (cell == kGroup) {
        positions<kShift, kGroup>(src, nodes, y, x0, cell, t.p, t.q);
    } else {
        positions<kShift, 4>(src, nodes, y, x0, cell, t.p, t.q);
        positions<kShift, 4>(src, nodes, y, x0 + 4, cell, t.p + 4, t.q + 4);
    }
    t.fx = fraction(t.p);
    t.fy = fraction(t.q);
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

uint16_t pairAt(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Lane k of the pairs: the sample of pixel k and its right neighbour (the byte after the
// copy's last pixel is readable; at the last column its weight is 0).
template <int kLane>
void putPairs(const WarpSource &src, const Taps &t, uint16x8_t &top, uint16x8_t &bottom)
{
    const int32_t iy = t.q[kLane] >> 4;
    const uint8_t *at = src.data + iy * src.stride + (t.p[kLane] >> 4);
    top = vsetq_lane_u16(pairAt(at), top, kLane);
    bottom = vsetq_lane_u16(pairAt(at + (iy < src.height - 1 ? src.stride : 0)), bottom, kLane);
}

#if defined(__aarch64__)
// Where the 8 pixels read one pair of rows within a window of 16 pixels (the field is smooth,
// so nearly everywhere), table lookups into the window's two rows take the place of the
// single loads. The window's samples are all inside the copy, right and lower neighbours
// included, so the bytes are those of the reference.
struct Window {
    int32_t row, left;
    uint8x8_t index;  // the pixels' columns from `left`
};

bool windowOf(const WarpSource &src, const Taps &t, Window &w)
{
    const int32x4_t iy0 = vshrq_n_s32(vld1q_s32(t.q), 4), iy1 = vshrq_n_s32(vld1q_s32(t.q + 4), 4);
    const int32x4_t ix0 = vshrq_n_s32(vld1q_s32(t.p), 4), ix1 = vshrq_n_s32(vld1q_s32(t.p + 4), 4);
    w.row = vminvq_s32(vminq_s32(iy0, iy1));
    w.left = vminvq_s32(vminq_s32(ix0, ix1));
    if (vmaxvq_s32(vmaxq_s32(iy0, iy1)) != w.row || w.row + 1 >= src.height ||
        vmaxvq_s32(vmaxq_s32(ix0, ix1)) - w.left > 14 || w.left + 16 > src.width) {
        return false;
    }
    const int32x4_t left = vdupq_n_s32(w.left);
    const uint16x8_t index = vcombine_u16(vmovn_u32(vreinterpretq_u32_s32(vsubq_s32(ix0, left))),
                                          vmovn_u32(vreinterpretq_u32_s32(vsubq_s32(ix1, left))));
    w.index = vmovn_u16(index);
    return true;
}

bool lumaFromWindow(const WarpSource &src, const Taps &t, uint8_t *out)
{
    Window w;
    if (!windowOf(src, t, w)) {
        return false;
    }
    const uint8_t *at = src.data + w.row * src.stride + w.left;
    const uint8x16_t upper = vld1q_u8(at), lower = vld1q_u8(at + src.stride);
    const uint8x8_t next = vadd_u8(w.index, vdup_n_u8(1));
    vst1_u8(out, blend(vqtbl1_u8(upper, w.index), vqtbl1_u8(upper, next), vqtbl1_u8(lower, w.index),
                       vqtbl1_u8(lower, next), t.fx, t.fy));
    return true;
}

// Chroma: the window is 32 bytes of pairs; the lookups give the pairs interleaved as they lie,
// blended with each pixel's weights given to both of its bytes.
bool chromaFromWindow(const WarpSource &src, const Taps &t, uint8_t *out)
{
    Window w;
    if (!windowOf(src, t, w)) {
        return false;
    }
    const uint8_t *at = src.data + w.row * src.stride + 2 * w.left;
    const uint8x16x2_t upper = vld1q_u8_x2(at), lower = vld1q_u8_x2(at + src.stride);
    const uint8x8_t even = vshl_n_u8(w.index, 1);
    const uint8x8x2_t pair = vzip_u8(even, vadd_u8(even, vdup_n_u8(1)));
    const uint8x16_t index = vcombine_u8(pair.val[0], pair.val[1]);
    const uint8x16_t next = vaddq_u8(index, vdupq_n_u8(2));
    const uint8x16_t a = vqtbl2q_u8(upper, index), b = vqtbl2q_u8(upper, next);
    const uint8x16_t c = vqtbl2q_u8(lower, index), d = vqtbl2q_u8(lower, next);
    const uint8x8_t low = blend(vget_low_u8(a), vget_low_u8(b), vget_low_u8(c), vget_low_u8(d),
                                vzip1q_u16(t.fx, t.fx), vzip1q_u16(t.fy, t.fy));
    const uint8x8_t high = blend(vget_high_u8(a), vget_high_u8(b), vget_high_u8(c), vget_high_u8(d),
                                 vzip2q_u16(t.fx, t.fx), vzip2q_u16(t.fy, t.fy));
    vst1q_u8(out, vcombine_u8(low, high));
    return true;
}
#else
bool lumaFromWindow(const WarpSource &, const Taps &, uint8_t *) { return false; }
bool chromaFromWindow(const WarpSource &, const Taps &, uint8_t *) { return false; }
#endif

void lumaGroup(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    const Taps t = tapsOf<kLumaShift>(src, nodes, y, x0, kLumaCell);
    if (lumaFromWindow(src, t, out + x0)) {
        return;
    }
    uint16x8_t top = vdupq_n_u16(0), bottom = vdupq_n_u16(0);
    putPairs<0>(src, t, top, bottom);
    putPairs<1>(src, t, top, bottom);
    putPairs<2>(src, t, top, bottom);
    putPairs<3>(src, t, top, bottom);
    putPairs<4>(src, t, top, bottom);
    putPairs<5>(src, t, top, bottom);
    putPairs<6>(src, t, top, bottom);
    putPairs<7>(src, t, top, bottom);
    vst1_u8(out + x0, blend(vmovn_u16(top), vshrn_n_u16(top, 8), vmovn_u16(bottom), vshrn_n_u16(bottom, 8), t.fx, t.fy));
}

// Lane k of the chroma samples: the (V, U) or (U, V) pair of pixel k and of its right
// neighbour in the upper and the lower row (the two bytes after the copy's last pair are
// readable; at the last column their weight is 0).
template <int kLane>
void putChroma(const WarpSource &src, const Taps &t, uint16x8_t (&pairs)[4])
{
    const int32_t iy = t.q[kLane] >> 4;
    const uint8_t *at = src.data + iy * src.stride + 2 * (t.p[kLane] >> 4);
    const uint8_t *below = at + (iy < src.height - 1 ? src.stride : 0);
    pairs[0] = vsetq_lane_u16(pairAt(at), pairs[0], kLane);
    pairs[1] = vsetq_lane_u16(pairAt(at + 2), pairs[1], kLane);
    pairs[2] = vsetq_lane_u16(pairAt(below), pairs[2], kLane);
    pairs[3] = vsetq_lane_u16(pairAt(below + 2), pairs[3], kLane);
}

void chromaGroup(const WarpSource &src, const int32_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    const Taps t = tapsOf<kChromaShift>(src, nodes, y, x0, kChromaCell);
    if (chromaFromWindow(src, t, out + 2 * x0)) {
        return;
    }
    uint16x8_t pairs[4] = {vdupq_n_u16(0), vdupq_n_u16(0), vdupq_n_u16(0), vdupq_n_u16(0)};
    putChroma<0>(src, t, pairs);
    putChroma<1>(src, t, pairs);
    putChroma<2>(src, t, pairs);
    putChroma<3>(src, t, pairs);
    putChroma<4>(src, t, pairs);
    putChroma<5>(src, t, pairs);
    putChroma<6>(src, t, pairs);
    putChroma<7>(src, t, pairs);
    uint8x8x2_t result;
    result.val[0] = blend(vmovn_u16(pairs[0]), vmovn_u16(pairs[1]), vmovn_u16(pairs[2]), vmovn_u16(pairs[3]), t.fx, t.fy);
    result.val[1] = blend(vshrn_n_u16(pairs[0], 8), vshrn_n_u16(pairs[1], 8), vshrn_n_u16(pairs[2], 8),
                          vshrn_n_u16(pairs[3], 8), t.fx, t.fy);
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
