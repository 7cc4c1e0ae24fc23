// Vector row sampling of the face-shape warp, 8 pixels per step from a multiple of 8; the
// pixels before and after the whole groups, and the groups the vector step does not take, go
// one by one through the reference.
//
// Along a cell the displacement is linear in the pixel, so the 8 displacements of a group
// (one luma cell, two chroma cells) come from one multiply-add on 16-bit lanes, and the
// group's extreme columns and rows are those of its cells' ends. Where the samples' column
// offsets (sample column minus pixel column) differ by at most one over the group, and their
// rows by at most one (the field is smooth, so in nearly every group), each sample comes from
// one of three plain loads per row of the copy, picked lane by lane. Those groups are placed
// so that no position is clamped and every load stays inside the copy, which gives the bytes
// of the reference. The two bilinear passes run on 8 lanes of 16 bits: with 4-bit weights the
// largest sum, 255 * 16 * 16, fits.
#include "shape/shape_kernels.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <algorithm>

#include "image/neon.h"

namespace zelto {
namespace {

constexpr int32_t kGroup = 8;

// Displacements (1/16 pixel) of one group, with its extremes.
struct Shifts {
    int16x8_t dx, dy;
    int32_t lowX, highX, lowY, highY;  // the smallest and largest whole-pixel offsets
};

// d at lane k of a cell that starts at node value a and ends at b.
int32_t at(int32_t a, int32_t b, int32_t cell, int32_t shift, int32_t k)
{
    const int32_t v = a * (cell - k) + b * k;
    return (v + cell / 2 - (v < 0 ? 1 : 0)) >> shift;
}

// (v + cell / 2 - (v < 0)) >> shift on every lane: one less on the negative lanes, then the
// rounding shift.
template <int kShift>
int16x8_t rounded(int16x8_t v)
{
    return vrshrq_n_s16(vsraq_n_s16(v, v, 15), kShift);
}

void extremes(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t *low, int32_t *high)
{
    *low = std::min(std::min(v0, v1), std::min(v2, v3)) >> 4;
    *high = std::max(std::max(v0, v1), std::max(v2, v3)) >> 4;
}

Shifts lumaShifts(const int16_t *n)
{
    static const int16_t kLane[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int16x8_t lane = vld1q_s16(kLane);
    const int32_t ax = n[0], ay = n[1], bx = n[2], by = n[3];
    Shifts s;
    s.dx = rounded<3>(vmlaq_s16(vdupq_n_s16(static_cast<int16_t>(8 * ax)), lane, vdupq_n_s16(static_cast<int16_t>(bx - ax))));
    s.dy = rounded<3>(vmlaq_s16(vdupq_n_s16(static_cast<int16_t>(8 * ay)), lane, vdupq_n_s16(static_cast<int16_t>(by - ay))));
    const int32_t x7 = at(ax, bx, 8, 3, 7), y7 = at(ay, by, 8, 3, 7);
    extremes(ax, ax, x7, x7, &s.lowX, &s.highX);
    extremes(ay, ay, y7, y7, &s.lowY, &s.highY);
    return s;
}

// Two chroma cells: lanes 0 to 3 between nodes 0 and 1, lanes 4 to 7 between nodes 1 and 2.
Shifts chromaShifts(const int16_t *n)
{
    static const int16_t kLane[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    const int16x8_t lane = vld1q_s16(kLane);
    const int32_t ax = n[0], ay = n[1], bx = n[2], by = n[3], cx = n[4], cy = n[5];
    const auto pair = [](int32_t low, int32_t high) {
        return vcombine_s16(vdup_n_s16(static_cast<int16_t>(low)), vdup_n_s16(static_cast<int16_t>(high)));
    };
    Shifts s;
    s.dx = rounded<2>(vmlaq_s16(pair(4 * ax, 4 * bx), lane, pair(bx - ax, cx - bx)));
    s.dy = rounded<2>(vmlaq_s16(pair(4 * ay, 4 * by), lane, pair(by - ay, cy - by)));
    extremes(ax, at(ax, bx, 4, 2, 3), bx, at(bx, cx, 4, 2, 3), &s.lowX, &s.highX);
    extremes(ay, at(ay, by, 4, 2, 3), by, at(by, cy, 4, 2, 3), &s.lowY, &s.highY);
    return s;
}

// The group's placement in the copy, when the plain loads can take it.
struct Near {
    int32_t left, top;       // the first load's column and row
    uint16x8_t right, down;  // lanes that read one column further, one row further
    bool spreadX, spreadY;
    uint16x8_t fx, fy;
};

bool nearOf(const WarpSource &src, const Shifts &s, int32_t x0, int32_t y, Near &n)
{
    n.left = x0 + s.lowX;
    n.top = y + s.lowY;
    if (s.highX - s.lowX > 1 || s.highY - s.lowY > 1 || n.left < 0 || n.left + kGroup + 2 > src.width || n.top < 0 ||
        n.top + 2 >= src.height) {
        return false;
    }
    n.spreadX = s.highX != s.lowX;
    n.spreadY = s.highY != s.lowY;
    n.right = vcgtq_s16(vshrq_n_s16(s.dx, 4), vdupq_n_s16(static_cast<int16_t>(s.lowX)));
    n.down = vcgtq_s16(vshrq_n_s16(s.dy, 4), vdupq_n_s16(static_cast<int16_t>(s.lowY)));
    const int16x8_t fifteen = vdupq_n_s16(15);
    n.fx = vreinterpretq_u16_s16(vandq_s16(s.dx, fifteen));
    n.fy = vreinterpretq_u16_s16(vandq_s16(s.dy, fifteen));
    return true;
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

// The sample and its right neighbour of 8 luma pixels in one row of the copy.
void lumaPair(const uint8_t *at, const Near &n, uint8x8_t right, uint8x8_t &a, uint8x8_t &b)
{
    const uint8x8_t s0 = vld1_u8(at), s1 = vld1_u8(at + 1);
    if (n.spreadX) {
        const uint8x8_t s2 = vld1_u8(at + 2);
        a = vbsl_u8(right, s1, s0);
        b = vbsl_u8(right, s2, s1);
    } else {
        a = s0;
        b = s1;
    }
}

bool lumaGroup(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    Near n;
    if (!nearOf(src, lumaShifts(nodes + 2 * (x0 / kLumaCell)), x0, y, n)) {
        return false;
    }
    const uint8_t *at = src.data + n.top * src.stride + n.left;
    const uint8x8_t right = vmovn_u16(n.right);
    uint8x8_t a, b, c, d;
    lumaPair(at, n, right, a, b);
    lumaPair(at + src.stride, n, right, c, d);
    if (n.spreadY) {
        uint8x8_t e, f;
        lumaPair(at + 2 * src.stride, n, right, e, f);
        const uint8x8_t down = vmovn_u16(n.down);
        a = vbsl_u8(down, c, a);
        b = vbsl_u8(down, d, b);
        c = vbsl_u8(down, e, c);
        d = vbsl_u8(down, f, d);
    }
    vst1_u8(out + x0, blend(a, b, c, d, n.fx, n.fy));
    return true;
}

// Chroma: the same with 8 pairs (16 bytes) a load; a lane's mask covers both bytes of its pair.
void chromaPair(const uint8_t *at, const Near &n, uint8x16_t right, uint8x16_t &a, uint8x16_t &b)
{
    const uint8x16_t s0 = vld1q_u8(at), s1 = vld1q_u8(at + 2);
    if (n.spreadX) {
        const uint8x16_t s2 = vld1q_u8(at + 4);
        a = vbslq_u8(right, s1, s0);
        b = vbslq_u8(right, s2, s1);
    } else {
        a = s0;
        b = s1;
    }
}

bool chromaGroup(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    Near n;
    if (!nearOf(src, chromaShifts(nodes + 2 * (x0 / kChromaCell)), x0, y, n)) {
        return false;
    }
    const uint8_t *at = src.data + n.top * src.stride + 2 * n.left;
    const uint8x16_t right = vreinterpretq_u8_u16(n.right);
    uint8x16_t a, b, c, d;
    chromaPair(at, n, right, a, b);
    chromaPair(at + src.stride, n, right, c, d);
    if (n.spreadY) {
        uint8x16_t e, f;
        chromaPair(at + 2 * src.stride, n, right, e, f);
        const uint8x16_t down = vreinterpretq_u8_u16(n.down);
        a = vbslq_u8(down, c, a);
        b = vbslq_u8(down, d, b);
        c = vbslq_u8(down, e, c);
        d = vbslq_u8(down, f, d);
    }
    const uint8x8_t low = blend(vget_low_u8(a), vget_low_u8(b), vget_low_u8(c), vget_low_u8(d),
                                vzip1q_u16(n.fx, n.fx), vzip1q_u16(n.fy, n.fy));
    const uint8x8_t high = blend(vget_high_u8(a), vget_high_u8(b), vget_high_u8(c), vget_high_u8(d),
                                 vzip2q_u16(n.fx, n.fx), vzip2q_u16(n.fy, n.fy));
    vst1q_u8(out + 2 * x0, vcombine_u8(low, high));
    return true;
}

template <class Group, class Ref>
void warpRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out,
             Group group, Ref ref)
{
    const int32_t head = std::min(end, (first + kGroup - 1) / kGroup * kGroup);
    ref(src, nodes, y, first, head, out);
    int32_t x = head;
    for (; x + kGroup <= end; x += kGroup) {
        if (!group(src, nodes, y, x, out)) {
            ref(src, nodes, y, x, x + kGroup, out);
        }
    }
    ref(src, nodes, y, x, end, out);
}

}  // namespace

void warpLumaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpRow(src, nodes, y, first, end, out, lumaGroup, warpLumaRowRef);
}

void warpChromaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpRow(src, nodes, y, first, end, out, chromaGroup, warpChromaRowRef);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void warpLumaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpLumaRowRef(src, nodes, y, first, end, out);
}

void warpChromaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpChromaRowRef(src, nodes, y, first, end, out);
}

}  // namespace zelto

#endif
