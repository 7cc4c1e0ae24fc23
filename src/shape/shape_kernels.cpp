// Vector row sampling of the face-shape warp, in steps of 16 luma pixels (or of 8 where a
// step of 16 cannot be taken) and of 8 chroma pairs, from a multiple of 8; the pixels before
// and after the whole steps, and the steps the vectors do not take, go one by one through
// the reference.
//
// Along a cell the displacement is linear in the pixel, so the 8 displacements of a half
// step (one luma cell, two chroma cells) come from one multiply-add on 16-bit lanes. Where
// the samples' column offsets (sample column minus pixel column) lie within 2 of each other
// over the step, and their rows within 2 (the field is smooth, so in nearly every step), each
// sample comes from one of three or four plain loads per row of the copy, picked lane by
// lane. Those steps are placed so that no position is clamped and every load stays inside the
// copy, which gives the bytes of the reference. The two bilinear passes run on 16-bit lanes:
// with 4-bit weights the largest sum, 255 * 16 * 16, fits.
#include "shape/shape_kernels.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <algorithm>

#include "image/neon.h"

namespace zelto {
namespace {

constexpr int32_t kGroup = 8;  // pixels of one half of a step

// Displacements (1/16 pixel) of one step of H halves, their whole-pixel parts and the
// extremes of those.
template <int H>
struct Shifts {
    int16x8_t dx[H], dy[H];
    int16x8_t columns[H], rows[H];  // dx >> 4, dy >> 4
    int32_t lowX, highX, lowY, highY;
};

// (v + cell / 2 - (v < 0)) >> shift on every lane: one less on the negative lanes, then the
// rounding shift.
template <int kShift>
int16x8_t rounded(int16x8_t v)
{
    return vrshrq_n_s16(vsraq_n_s16(v, v, 15), kShift);
}

#if defined(__aarch64__)
// The extremes across the lanes.
template <int H>
void extremesOf(Shifts<H> &s)
{
    int16x8_t lowX = s.columns[0], highX = s.columns[0], lowY = s.rows[0], highY = s.rows[0];
    for (int h = 1; h < H; ++h) {
        lowX = vminq_s16(lowX, s.columns[h]);
        highX = vmaxq_s16(highX, s.columns[h]);
        lowY = vminq_s16(lowY, s.rows[h]);
        highY = vmaxq_s16(highY, s.rows[h]);
    }
    s.lowX = vminvq_s16(lowX);
    s.highX = vmaxvq_s16(highX);
    s.lowY = vminvq_s16(lowY);
    s.highY = vmaxvq_s16(highY);
}
#else
// Without across-lane extremes (SSE2), from the cells' ends, where a linear run has them.
int32_t at(int32_t a, int32_t b, int32_t cell, int32_t shift, int32_t k)
{
    const int32_t v = a * (cell - k) + b * k;
    return (v + cell / 2 - (v < 0 ? 1 : 0)) >> shift;
}

void extremes(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t *low, int32_t *high)
{
    *low = std::min(std::min(v0, v1), std::min(v2, v3)) >> 4;
    *high = std::max(std::max(v0, v1), std::max(v2, v3)) >> 4;
}

// Two cells, a to b and b to c, of `cell` pixels each.
void extremesOfCells(int32_t a, int32_t b, int32_t c, int32_t cell, int32_t shift, int32_t *low, int32_t *high)
{
    extremes(a, at(a, b, cell, shift, cell - 1), b, at(b, c, cell, shift, cell - 1), low, high);
}
#endif

template <int H>
void wholePixels(Shifts<H> &s)
{
    for (int h = 0; h < H; ++h) {
        s.columns[h] = vshrq_n_s16(s.dx[h], 4);
        s.rows[h] = vshrq_n_s16(s.dy[h], 4);
    }
}

// Luma: half h is cell h, between nodes h and h + 1.
template <int H>
Shifts<H> lumaShifts(const int16_t *n)
{
    static const int16_t kLane[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int16x8_t lane = vld1q_s16(kLane);
    Shifts<H> s;
    for (int h = 0; h < H; ++h) {
        const int32_t ax = n[2 * h], ay = n[2 * h + 1], bx = n[2 * h + 2], by = n[2 * h + 3];
        s.dx[h] = rounded<3>(vmlaq_s16(vdupq_n_s16(static_cast<int16_t>(8 * ax)), lane, vdupq_n_s16(static_cast<int16_t>(bx - ax))));
        s.dy[h] = rounded<3>(vmlaq_s16(vdupq_n_s16(static_cast<int16_t>(8 * ay)), lane, vdupq_n_s16(static_cast<int16_t>(by - ay))));
    }
    wholePixels(s);
#if defined(__aarch64__)
    extremesOf(s);
#else
    if constexpr (H == 1) {
        const int32_t x7 = at(n[0], n[2], 8, 3, 7), y7 = at(n[1], n[3], 8, 3, 7);
        extremes(n[0], n[0], x7, x7, &s.lowX, &s.highX);
        extremes(n[1], n[1], y7, y7, &s.lowY, &s.highY);
    } else {
        extremesOfCells(n[0], n[2], n[4], 8, 3, &s.lowX, &s.highX);
        extremesOfCells(n[1], n[3], n[5], 8, 3, &s.lowY, &s.highY);
    }
#endif
    return s;
}

// Chroma, 8 pixels: lanes 0 to 3 between nodes 0 and 1, lanes 4 to 7 between nodes 1 and 2.
Shifts<1> chromaShifts(const int16_t *n)
{
    static const int16_t kLane[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    const int16x8_t lane = vld1q_s16(kLane);
    const int32_t ax = n[0], ay = n[1], bx = n[2], by = n[3], cx = n[4], cy = n[5];
    const auto pair = [](int32_t low, int32_t high) {
        return vcombine_s16(vdup_n_s16(static_cast<int16_t>(low)), vdup_n_s16(static_cast<int16_t>(high)));
    };
    Shifts<1> s;
    s.dx[0] = rounded<2>(vmlaq_s16(pair(4 * ax, 4 * bx), lane, pair(bx - ax, cx - bx)));
    s.dy[0] = rounded<2>(vmlaq_s16(pair(4 * ay, 4 * by), lane, pair(by - ay, cy - by)));
    wholePixels(s);
#if defined(__aarch64__)
    extremesOf(s);
#else
    extremesOfCells(ax, bx, cx, 4, 2, &s.lowX, &s.highX);
    extremesOfCells(ay, by, cy, 4, 2, &s.lowY, &s.highY);
#endif
    return s;
}

// The step's placement in the copy, when the plain loads can take it: the samples' column
// offsets within kSpread of each other, and their rows.
constexpr int32_t kSpread = 2;

struct Near {
    int32_t left, top;         // the first load's column and row
    int32_t spreadX, spreadY;  // 0 to kSpread
};

template <int H>
bool nearOf(const WarpSource &src, const Shifts<H> &s, int32_t x0, int32_t y, Near &n)
{
    n.left = x0 + s.lowX;
    n.top = y + s.lowY;
    n.spreadX = s.highX - s.lowX;
    n.spreadY = s.highY - s.lowY;
    return n.spreadX <= kSpread && n.spreadY <= kSpread && n.left >= 0 &&
           n.left + n.spreadX + H * kGroup + 1 <= src.width && n.top >= 0 && n.top + n.spreadY + 1 < src.height;
}

// The bilinear blend of 8 pixels' four samples; the horizontal pass multiplies bytes by the
// 4-bit weights into 16-bit lanes.
uint8x8_t blend(uint8x8_t a, uint8x8_t b, uint8x8_t c, uint8x8_t d, uint16x8_t fx, uint16x8_t fy)
{
    const uint8x8_t fx8 = vmovn_u16(fx);
    const uint8x8_t gx8 = vsub_u8(vdup_n_u8(16), fx8);
    const uint16x8_t top = vmlal_u8(vmull_u8(a, gx8), b, fx8);
    const uint16x8_t bottom = vmlal_u8(vmull_u8(c, gx8), d, fx8);
    return vrshrn_n_u16(vmlaq_u16(vmulq_u16(top, vsubq_u16(vdupq_n_u16(16), fy)), bottom, fy), 8);
}

// The steps differ in the load (8 or 16 luma pixels, 8 chroma pairs) and in how the lanes'
// masks (one 16-bit lane a pixel) become byte masks: narrowed, or taken as a pair's two bytes.
struct Luma8 {
    static constexpr int H = 1, kBytes = 1;
    using Vector = uint8x8_t;
    static Vector load(const uint8_t *p) { return vld1_u8(p); }
    static Vector mask(const uint16x8_t *m) { return vmovn_u16(m[0]); }
    static Vector pick(Vector m, Vector yes, Vector no) { return vbsl_u8(m, yes, no); }
};

struct Luma16 {
    static constexpr int H = 2, kBytes = 1;
    using Vector = uint8x16_t;
    static Vector load(const uint8_t *p) { return vld1q_u8(p); }
    static Vector mask(const uint16x8_t *m) { return vcombine_u8(vmovn_u16(m[0]), vmovn_u16(m[1])); }
    static Vector pick(Vector m, Vector yes, Vector no) { return vbslq_u8(m, yes, no); }
};

struct Chroma8 {
    static constexpr int H = 1, kBytes = 2;
    using Vector = uint8x16_t;
    static Vector load(const uint8_t *p) { return vld1q_u8(p); }
    static Vector mask(const uint16x8_t *m) { return vreinterpretq_u8_u16(m[0]); }
    static Vector pick(Vector m, Vector yes, Vector no) { return vbslq_u8(m, yes, no); }
};

// Each lane's of the vectors v[0] ... v[kCount]: v[k + 1] where the mask m[k] is set.
template <class L, int kCount>
typename L::Vector choose(const typename L::Vector *v, const typename L::Vector *m)
{
    typename L::Vector r = v[0];
    for (int k = 0; k < kCount; ++k) {
        r = L::pick(m[k], v[k + 1], r);
    }
    return r;
}

// The lanes whose whole parts exceed `low`.
template <class L>
typename L::Vector beyond(const int16x8_t *whole, int32_t low)
{
    uint16x8_t m[L::H];
    for (int h = 0; h < L::H; ++h) {
        m[h] = vcgtq_s16(whole[h], vdupq_n_s16(static_cast<int16_t>(low)));
    }
    return L::mask(m);
}

// The four samples of the step's pixels, for column and row spreads kX and kY: the sample
// and its right neighbour in the rows from `top`, and those one row lower. Lane masks: the
// lanes that read more than k columns (rows) beyond the first.
template <class L, int kX, int kY>
void samplesAt(const WarpSource &src, const Shifts<L::H> &sh, const Near &n, typename L::Vector (&s)[4])
{
    using V = typename L::Vector;
    V right[kX + 1], down[kY + 1];
    for (int k = 0; k < kX; ++k) {
        right[k] = beyond<L>(sh.columns, sh.lowX + k);
    }
    for (int k = 0; k < kY; ++k) {
        down[k] = beyond<L>(sh.rows, sh.lowY + k);
    }
    V a[kY + 2], b[kY + 2];
    const uint8_t *at = src.data + n.top * src.stride + L::kBytes * n.left;
    for (int r = 0; r < kY + 2; ++r, at += src.stride) {
        V column[kX + 2];
        for (int k = 0; k < kX + 2; ++k) {
            column[k] = L::load(at + L::kBytes * k);
        }
        a[r] = choose<L, kX>(column, right);
        b[r] = choose<L, kX>(column + 1, right);
    }
    s[0] = choose<L, kY>(a, down);
    s[1] = choose<L, kY>(b, down);
    s[2] = choose<L, kY>(a + 1, down);
    s[3] = choose<L, kY>(b + 1, down);
}

template <class L, int kY>
void samplesOf(const WarpSource &src, const Shifts<L::H> &sh, const Near &n, typename L::Vector (&s)[4])
{
    if (n.spreadX == 0) {
        samplesAt<L, 0, kY>(src, sh, n, s);
    } else if (n.spreadX == 1) {
        samplesAt<L, 1, kY>(src, sh, n, s);
    } else {
        samplesAt<L, 2, kY>(src, sh, n, s);
    }
}

template <class L>
void samplesOf(const WarpSource &src, const Shifts<L::H> &sh, const Near &n, typename L::Vector (&s)[4])
{
    if (n.spreadY == 0) {
        samplesOf<L, 0>(src, sh, n, s);
    } else if (n.spreadY == 1) {
        samplesOf<L, 1>(src, sh, n, s);
    } else {
        samplesOf<L, 2>(src, sh, n, s);
    }
}

uint16x8_t fraction(int16x8_t d) { return vreinterpretq_u16_s16(vandq_s16(d, vdupq_n_s16(15))); }

// 8 luma pixels from x0 (one cell) or 16 (two cells).
template <class L>
bool lumaStep(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    const Shifts<L::H> sh = lumaShifts<L::H>(nodes + 2 * (static_cast<uint32_t>(x0) / kLumaCell));
    Near n;
    if (!nearOf(src, sh, x0, y, n)) {
        return false;
    }
    typename L::Vector s[4];
    samplesOf<L>(src, sh, n, s);
    if constexpr (L::H == 1) {
        vst1_u8(out + x0, blend(s[0], s[1], s[2], s[3], fraction(sh.dx[0]), fraction(sh.dy[0])));
    } else {
        const uint8x8_t low = blend(vget_low_u8(s[0]), vget_low_u8(s[1]), vget_low_u8(s[2]), vget_low_u8(s[3]),
                                    fraction(sh.dx[0]), fraction(sh.dy[0]));
        const uint8x8_t high = blend(vget_high_u8(s[0]), vget_high_u8(s[1]), vget_high_u8(s[2]), vget_high_u8(s[3]),
                                     fraction(sh.dx[1]), fraction(sh.dy[1]));
        vst1q_u8(out + x0, vcombine_u8(low, high));
    }
    return true;
}

// 8 chroma pixels from x0: each pixel's weights go to both bytes of its pair.
bool chromaStep(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t x0, uint8_t *out)
{
    const Shifts<1> sh = chromaShifts(nodes + 2 * (static_cast<uint32_t>(x0) / kChromaCell));
    Near n;
    if (!nearOf(src, sh, x0, y, n)) {
        return false;
    }
    uint8x16_t s[4];
    samplesOf<Chroma8>(src, sh, n, s);
    const uint16x8_t fx = fraction(sh.dx[0]), fy = fraction(sh.dy[0]);
    const uint8x8_t low = blend(vget_low_u8(s[0]), vget_low_u8(s[1]), vget_low_u8(s[2]), vget_low_u8(s[3]),
                                vzip1q_u16(fx, fx), vzip1q_u16(fy, fy));
    const uint8x8_t high = blend(vget_high_u8(s[0]), vget_high_u8(s[1]), vget_high_u8(s[2]), vget_high_u8(s[3]),
                                 vzip2q_u16(fx, fx), vzip2q_u16(fy, fy));
    vst1q_u8(out + 2 * x0, vcombine_u8(low, high));
    return true;
}

// The row in steps of 16 pixels (`wide`), of 8 where a wide step cannot be taken (`narrow`),
// and one pixel at a time through the reference where neither can.
template <class Wide, class Narrow, class Ref>
void warpRow(const WarpSource &source, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out,
             Wide wide, Narrow narrow, Ref ref)
{
    const WarpSource src = source;  // a copy the output's stores cannot alias: it stays in registers
    const auto step = [&](int32_t x) {
        if (!narrow(src, nodes, y, x, out)) {
            ref(src, nodes, y, x, x + kGroup, out);
        }
    };
    const int32_t head = std::min(end, (first + kGroup - 1) / kGroup * kGroup);
    ref(src, nodes, y, first, head, out);
    int32_t x = head;
    for (; x + 2 * kGroup <= end; x += 2 * kGroup) {
        if (!wide(src, nodes, y, x, out)) {
            step(x);
            step(x + kGroup);
        }
    }
    for (; x + kGroup <= end; x += kGroup) {
        step(x);
    }
    ref(src, nodes, y, x, end, out);
}

}  // namespace

// 8 values a step on 16-bit lanes: |v| <= 8 kMaxNodeShift fits.
void interpolateNodes(const int16_t *upper, const int16_t *lower, int32_t cell, int32_t k, int32_t count,
                      int16_t *out)
{
    const int16_t above = static_cast<int16_t>(cell - k), below = static_cast<int16_t>(k);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const int16x8_t v = vmlaq_n_s16(vmulq_n_s16(vld1q_s16(upper + i), above), vld1q_s16(lower + i), below);
        vst1q_s16(out + i, rounded<3>(v));
    }
    interpolateNodesRef(upper + i, lower + i, cell, k, count - i, out + i);
}

// The steps go through lambdas, so that they are inlined into the row's loop.
void warpLumaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpRow(src, nodes, y, first, end, out,
            [](const WarpSource &s, const int16_t *n, int32_t row, int32_t x0, uint8_t *o) { return lumaStep<Luma16>(s, n, row, x0, o); },
            [](const WarpSource &s, const int16_t *n, int32_t row, int32_t x0, uint8_t *o) { return lumaStep<Luma8>(s, n, row, x0, o); },
            warpLumaRowRef);
}

void warpChromaRow(const WarpSource &src, const int16_t *nodes, int32_t y, int32_t first, int32_t end, uint8_t *out)
{
    warpRow(src, nodes, y, first, end, out, [](const WarpSource &, const int16_t *, int32_t, int32_t, uint8_t *) { return false; },
            [](const WarpSource &s, const int16_t *n, int32_t row, int32_t x0, uint8_t *o) { return chromaStep(s, n, row, x0, o); },
            warpChromaRowRef);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void interpolateNodes(const int16_t *upper, const int16_t *lower, int32_t cell, int32_t k, int32_t count,
                      int16_t *out)
{
    interpolateNodesRef(upper, lower, cell, k, count, out);
}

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
