// Vector colour conversions over both rows of a row pair, the chroma pairs of a step loaded
// once; the columns after the last whole 8-pixel block go two at a time through the scalar
// formulas. Gives the same bytes as the references in color_convert_ref.cpp: YUV to BGR
// through per-pair offsets computed with the reference's float operations in the same order,
// unfused (-ffp-contract=off); BGR to YUV in fixed point, with the float formulas for the
// values that lie near a rounding boundary.
#include "image/color_convert.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <cstddef>

// The converted offsets are small and finite, so SIMDe's x86 range and NaN fix-ups of the
// float-to-int conversion are not needed.
#define SIMDE_FAST_CONVERSION_RANGE
#define SIMDE_FAST_NANS
#include "image/bgr_lanes.h"
#include "image/color_pixel.h"

namespace zelto {
namespace {

using namespace colorpx;

// The vector kernels take 16 columns (two 8-pixel blocks) at a time. A row whose block part
// is an odd number of blocks has its last block done by a step that overlaps the one before
// (the same values written twice); rows with a single block go through the scalar formulas.
// blockColumns: columns [0, blocks) are block columns.
int32_t blockColumns(int32_t width) { return width / 8 * 8; }

template <typename Kernel>
int32_t forVectorSteps(int32_t blocks, Kernel kernel)
{
    if (blocks < 16) {
        return 0;
    }
    for (int32_t x = 0; x + 16 <= blocks; x += 16) {
        kernel(x);
    }
    if (blocks % 16 != 0) {
        kernel(blocks - 16);
    }
    return blocks;
}

// ---- YUV to BGR ----
//
// Every output byte is clamp(Y + offset) with an offset that depends on the chroma pair
// only: trunc(256.5 + t) - 256 for B and R (t = fl(1.772 u), fl(1.402 v)) and
// trunc(fl(256.5 - fl(c u)) - fl(0.71414 v)) - 256 for G. Adding the integer Y to a float
// whose fraction is that of 0.5 + t rounds the same way as the per-pixel formula for every
// Y, u and v (the exhaustive test checks all 2^24 inputs). So the offsets are computed once
// per pair in float, and each pixel is a 16-bit add and a saturating narrow.

// 8 centred chroma values as floats, pairs 0-3 and 4-7.
float32x4x2_t centredToFloat(uint8x16_t pairsSplit)
{
    const int16x8_t c = vreinterpretq_s16_u16(vsubl_u8(vget_low_u8(pairsSplit), vdup_n_u8(128)));
    return {{vcvtq_f32_s32(vmovl_s16(vget_low_s16(c))), vcvtq_f32_s32(vmovl_s16(vget_high_s16(c)))}};
}

// Offsets of 8 pairs, each value twice (one per column of the pair), columns 0-7 in lo.
struct Offsets16 {
    int16x8_t lo, hi;
};

struct ChromaOffsets {
    Offsets16 b, g, r;
};

// trunc(x) - 256 of 8 values (x in 0.5..512.5), each repeated for the pair's two columns.
Offsets16 offsetsTwice(float32x4_t x0, float32x4_t x1)
{
    const int16x8_t o = vsubq_s16(vcombine_s16(vmovn_s32(vcvtq_s32_f32(x0)), vmovn_s32(vcvtq_s32_f32(x1))),
                                  vdupq_n_s16(256));
    return {vzip1q_s16(o, o), vzip2q_s16(o, o)};
}

template <int kUIndex>
ChromaOffsets loadChromaOffsets(const uint8_t *uv)
{
    const uint8x16_t pairs = vld1q_u8(uv);
    const uint8x16_t first = vuzp1q_u8(pairs, pairs), second = vuzp2q_u8(pairs, pairs);
    const float32x4x2_t u = centredToFloat(kUIndex == 0 ? first : second);
    const float32x4x2_t v = centredToFloat(kUIndex == 0 ? second : first);
    const float32x4_t half = vdupq_n_f32(256.5f);
    auto plus = [&](const float32x4x2_t &x, float c, int k) { return vaddq_f32(half, vmulq_n_f32(x.val[k], c)); };
    auto green = [&](int k) {
        return vsubq_f32(vsubq_f32(half, vmulq_n_f32(u.val[k], kBlockUToG)), vmulq_n_f32(v.val[k], 0.71414f));
    };
    return {offsetsTwice(plus(u, 1.772f, 0), plus(u, 1.772f, 1)), offsetsTwice(green(0), green(1)),
            offsetsTwice(plus(v, 1.402f, 0), plus(v, 1.402f, 1))};
}

// clamp(y + offset) of 16 columns; the 16-bit sum wraps exactly for -256..510.
#if defined(__aarch64__)
uint8x16_t addOffsets(uint8x16_t y, const Offsets16 &o)
{
    const int16x8_t lo = vreinterpretq_s16_u16(vaddw_u8(vreinterpretq_u16_s16(o.lo), vget_low_u8(y)));
    const int16x8_t hi = vreinterpretq_s16_u16(vaddw_u8(vreinterpretq_u16_s16(o.hi), vget_high_u8(y)));
    return vcombine_u8(vqmovun_s16(lo), vqmovun_s16(hi));
}
#else
// Widened by zips with zero, limited to 0..255 and narrowed by one unzip: SIMDe spends several
// SSE2 instructions on each 8-byte half of the widening add and the saturating narrow.
uint8x16_t addOffsets(uint8x16_t y, const Offsets16 &o)
{
    const uint8x16_t zero = vdupq_n_u8(0);
    const int16x8_t low = vdupq_n_s16(0), high = vdupq_n_s16(255);
    const int16x8_t lo = vaddq_s16(o.lo, vreinterpretq_s16_u8(vzip1q_u8(y, zero)));
    const int16x8_t hi = vaddq_s16(o.hi, vreinterpretq_s16_u8(vzip2q_u8(y, zero)));
    return vuzp1q_u8(vreinterpretq_u8_s16(vminq_s16(vmaxq_s16(lo, low), high)),
                     vreinterpretq_u8_s16(vminq_s16(vmaxq_s16(hi, low), high)));
}
#endif

void convertRow16(const uint8_t *yRow, const ChromaOffsets &o, uint8_t *out)
{
    const uint8x16_t y = vld1q_u8(yRow);
    lanes::storeBgr16(out, {{addOffsets(y, o.b), addOffsets(y, o.g), addOffsets(y, o.r)}});
}

// Columns [x, end) two at a time through the scalar formulas.
template <int kUIndex>
void yuvColumnsScalar(const uint8_t *y0, const uint8_t *y1, const uint8_t *uv, uint8_t *out0, uint8_t *out1,
                      int32_t x, int32_t end, float uToG)
{
    for (; x < end; x += 2) {
        const float u = static_cast<float>(uv[x + kUIndex]) - 128.0f;
        const float v = static_cast<float>(uv[x + 1 - kUIndex]) - 128.0f;
        for (int32_t c = x; c < x + 2; ++c) {
            colorpx::yuvToBgr(y0[c], u, v, uToG, out0 + 3 * c);
            colorpx::yuvToBgr(y1[c], u, v, uToG, out1 + 3 * c);
        }
    }
}

template <int kUIndex>
void yuvToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
              uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    if (width % 2 != 0 || height % 2 != 0 || height < 2) {
        return;
    }
    const int32_t blocks = width > 0 ? blockColumns(width) : 0;
    for (int32_t row = 0; row < height; row += 2) {
        const uint8_t *y0 = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        const uint8_t *y1 = y0 + yStride;
        const uint8_t *uv = uvPlane + static_cast<ptrdiff_t>(row / 2) * uvStride;
        uint8_t *out0 = bgr + static_cast<ptrdiff_t>(row) * bgrStride;
        uint8_t *out1 = out0 + bgrStride;
        const int32_t done = forVectorSteps(blocks, [&](int32_t x) {
            const ChromaOffsets offsets = loadChromaOffsets<kUIndex>(uv + x);
            convertRow16(y0 + x, offsets, out0 + 3 * x);
            convertRow16(y1 + x, offsets, out1 + 3 * x);
        });
        yuvColumnsScalar<kUIndex>(y0, y1, uv, out0, out1, done, blocks, kBlockUToG);
        yuvColumnsScalar<kUIndex>(y0, y1, uv, out0, out1, blocks, width, kPairUToG);
    }
}

// ---- BGR to YUV ----
//
// No integer formula gives the bytes of the float formulas for every colour, so the vector
// code computes in fixed point, marks every value that lies so close to a rounding boundary
// that the float result could round the other way, and recomputes only those values with the
// float formulas. The bounds below cover both the fixed-point error and the float rounding
// of the reference; all quantities are in units of the stated power of two.
//
// Luma. With c16 = round(65536 c) for the float coefficients c (0.299f, 0.587f, 0.114f) split
// as 256 hi + lo, A = sum c16 X = 256 (sum hi X) + sum lo X and Q = floor(A / 256) =
// sum hi X + (sum lo X >> 8); both sums fit 16 bits (sum hi = 255, sum lo = 256).
// A - 65536 v lies in [-93.76, 93.64] (c16 - 65536 c is -0.264, 0.367, -0.104; X <= 255),
// and the float luma plus 0.5 differs from the exact v + 0.5 by at most 991 * 2^-24 < 4 * 2^-16
// (each of its six roundings is at most 2^-24 times a result below 256). With M = Q + 127 the
// float result times 65536 lies in [256 M + 256 - 97.7, 256 M + 256 + 255 + 97.8], so it
// rounds to M >> 8 unless M & 255 >= 254 (2 of 256 fractions, 0.8 % of colours).
//
// Chroma, per 2 x 2 block with channel sums S (<= 1020): r = 0.25 (0.5 SB - cR SR - cG SG +
// 512) + 0.5 for U (V alike), rounded down. In units of 2^-18: A = 2^15 SB + 128.5 * 2^18 -
// c16R SR - c16G SG - D with c16 = round(65536 c). The coefficient error A + D - 2^18 r lies in
// [0, 668.4] for U (c16 - 65536 c: -0.200, -0.455) and [-273.4, 273.0] for V (-0.268, 0.268);
// the float value differs from r by at most 1405 * 2^-24 = 5.5 * 2^-16 (22 in these units).
// With D = 692 (U) and 296 (V), a = A >> 2 rounds to a >> 16 unless a & 0xFFFF >= 65357 (U)
// or >= 65388 (V), about 0.25 % of blocks each.

namespace bgr_fixed {
constexpr uint8_t kLumaHi[3] = {29, 150, 76};   // B, G, R
constexpr uint8_t kLumaLo[3] = {47, 70, 139};
constexpr uint8_t kLumaFlagFrom = 254;
constexpr uint16_t kURed = 11059, kUGreen = 21709;    // 0.16875f, 0.33126f times 65536
constexpr uint16_t kVGreen = 27439, kVBlue = 5329;    // 0.41869f, 0.08131f times 65536
constexpr uint32_t kUBase = 33685504u - 692u, kVBase = 33685504u - 296u;  // 128.5 * 2^18 - D
constexpr uint16_t kUFlagFrom = 65357, kVFlagFrom = 65388;
}  // namespace bgr_fixed

struct LumaStep {
    uint8x16_t y, flags;
};

struct LumaSums {
    uint16x8_t lo, hi;  // columns 0-7 and 8-15
};

#if defined(__aarch64__)
inline __attribute__((always_inline)) LumaSums lumaSums(const uint8x16x3_t &px, const uint8_t (&c)[3])
{
    const uint8x16_t c0 = vdupq_n_u8(c[0]), c1 = vdupq_n_u8(c[1]), c2 = vdupq_n_u8(c[2]);
    uint16x8_t lo = vmull_u8(vget_low_u8(px.val[0]), vget_low_u8(c0));
    uint16x8_t hi = vmull_high_u8(px.val[0], c0);
    lo = vmlal_u8(lo, vget_low_u8(px.val[1]), vget_low_u8(c1));
    hi = vmlal_high_u8(hi, px.val[1], c1);
    lo = vmlal_u8(lo, vget_low_u8(px.val[2]), vget_low_u8(c2));
    hi = vmlal_high_u8(hi, px.val[2], c2);
    return {lo, hi};
}

// The high bytes of q0 + 127 and q1 + 127 (the 16-bit sums wrap).
inline uint8x16_t roundedHighBytes(uint16x8_t q0, uint16x8_t q1, uint16x8_t offset)
{
    return vcombine_u8(vaddhn_u16(q0, offset), vaddhn_u16(q1, offset));
}
#else
// The same sums with the bytes widened by zips with zero: SIMDe spends several SSE2
// instructions on each 8-byte half of the widening multiplies.
inline __attribute__((always_inline)) LumaSums lumaSums(const uint8x16x3_t &px, const uint8_t (&c)[3])
{
    const uint8x16_t zero = vdupq_n_u8(0);
    uint16x8_t lo = vdupq_n_u16(0), hi = vdupq_n_u16(0);
    for (int ch = 0; ch < 3; ++ch) {
        lo = vmlaq_n_u16(lo, vreinterpretq_u16_u8(vzip1q_u8(px.val[ch], zero)), c[ch]);
        hi = vmlaq_n_u16(hi, vreinterpretq_u16_u8(vzip2q_u8(px.val[ch], zero)), c[ch]);
    }
    return {lo, hi};
}

inline uint8x16_t roundedHighBytes(uint16x8_t q0, uint16x8_t q1, uint16x8_t offset)
{
    return vuzp2q_u8(vreinterpretq_u8_u16(vaddq_u16(q0, offset)), vreinterpretq_u8_u16(vaddq_u16(q1, offset)));
}
#endif

inline __attribute__((always_inline)) LumaStep luma16(const uint8x16x3_t &px)
{
    using namespace bgr_fixed;
    const LumaSums high = lumaSums(px, kLumaHi), low = lumaSums(px, kLumaLo);
    const uint16x8_t q0 = vsraq_n_u16(high.lo, low.lo, 8), q1 = vsraq_n_u16(high.hi, low.hi, 8);
    // M = Q + 127: its high byte is the result, its low byte the fraction.
    const uint16x8_t offset = vdupq_n_u16(127);
    const uint8x16_t y = roundedHighBytes(q0, q1, offset);
    const uint8x16_t fraction = vaddq_u8(vuzp1q_u8(vreinterpretq_u8_u16(q0), vreinterpretq_u8_u16(q1)), vdupq_n_u8(127));
    return {y, vcgeq_u8(fraction, vdupq_n_u8(kLumaFlagFrom))};
}

// One chroma value of 8 blocks: base - c1 S1 - c2 S2 + 2^15 S3, split into the rounded byte
// (saturated: r reaches 256 only on a flagged block) and the flag.
struct ChromaStep {
    uint8x8_t value;
    uint16x8_t flags;
};

inline __attribute__((always_inline)) ChromaStep chroma8(uint32_t base, uint16x8_t s1, uint16_t c1, uint16x8_t s2, uint16_t c2, uint16x8_t s3,
                   uint16_t flagFrom)
{
    const uint32x4_t start = vdupq_n_u32(base);
    uint32x4_t lo = vmlsl_n_u16(start, vget_low_u16(s1), c1);
    uint32x4_t hi = vmlsl_high_n_u16(start, s1, c1);
    lo = vmlsl_n_u16(lo, vget_low_u16(s2), c2);
    hi = vmlsl_high_n_u16(hi, s2, c2);
    lo = vmlal_n_u16(lo, vget_low_u16(s3), 32768);
    hi = vmlal_high_n_u16(hi, s3, 32768);
    const uint16x8_t fraction = vcombine_u16(vshrn_n_u32(lo, 2), vshrn_n_u32(hi, 2));
    const uint16x8_t whole4 = vcombine_u16(vshrn_n_u32(lo, 16), vshrn_n_u32(hi, 16));
    return {vqshrn_n_u16(whole4, 2), vcgeq_u16(fraction, vdupq_n_u16(flagFrom))};
}

// Channel sums of the eight 2 x 2 blocks of 16 columns.
uint16x8_t blockSums(uint8x16_t top, uint8x16_t bottom) { return vpadalq_u8(vpaddlq_u8(top), bottom); }

// Comparison results as 64-bit masks: 16 byte lanes at 4 bits each, or 8 halfword lanes at
// 8 bits each.
uint64_t laneBits(uint8x16_t flags)
{
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(flags), 4)), 0);
}
uint64_t laneBits(uint16x8_t flags) { return vget_lane_u64(vreinterpret_u64_u8(vmovn_u16(flags)), 0); }

// Calls fix(i) for every lane i whose bits are set.
template <int kBitsPerLane, typename Fix>
void forFlaggedLanes(uint64_t bits, Fix fix)
{
    while (bits != 0) {
        const int lane = __builtin_ctzll(bits) / kBitsPerLane;
        fix(lane);
        bits &= ~(((uint64_t{1} << kBitsPerLane) - 1) << (kBitsPerLane * lane));
    }
}

// Recomputes with the float formulas the values of one 16-column step that were flagged
// (rare: kept out of line so the step itself stays small).
template <int kUIndex>
__attribute__((noinline)) void fixFlagged(const uint8_t *top, int32_t bgrStride, uint8_t *yTop, uint8_t *yBottom,
                                          uint8_t *uv, uint8x16_t topFlags, uint8x16_t bottomFlags,
                                          uint16x8_t chromaFlags)
{
    forFlaggedLanes<4>(laneBits(topFlags), [&](int i) { yTop[i] = bgrToLuma(top + 3 * i); });
    forFlaggedLanes<4>(laneBits(bottomFlags), [&](int i) { yBottom[i] = bgrToLuma(top + bgrStride + 3 * i); });
    forFlaggedLanes<8>(laneBits(chromaFlags), [&](int k) {
        const ChromaPair c = bgrBlockChroma(top + 6 * k, bgrStride, kBlockChroma);
        uv[2 * k + kUIndex] = c.u;
        uv[2 * k + 1 - kUIndex] = c.v;
    });
}

template <int kUIndex>
inline __attribute__((always_inline)) void convertBgr16(const uint8_t *top, int32_t bgrStride, uint8_t *yTop, uint8_t *yBottom, uint8_t *uv)
{
    using namespace bgr_fixed;
    const uint8x16x3_t t = lanes::loadBgr16(top);
    const uint8x16x3_t b = lanes::loadBgr16(top + bgrStride);
    const LumaStep lt = luma16(t), lb = luma16(b);
    vst1q_u8(yTop, lt.y);
    vst1q_u8(yBottom, lb.y);
    const uint16x8_t sb = blockSums(t.val[0], b.val[0]), sg = blockSums(t.val[1], b.val[1]),
                     sr = blockSums(t.val[2], b.val[2]);
    const ChromaStep u = chroma8(kUBase, sr, kURed, sg, kUGreen, sb, kUFlagFrom);
    const ChromaStep v = chroma8(kVBase, sg, kVGreen, sb, kVBlue, sr, kVFlagFrom);
    const uint8x8_t first = kUIndex == 0 ? u.value : v.value, second = kUIndex == 0 ? v.value : u.value;
    vst1q_u8(uv, vcombine_u8(vzip1_u8(first, second), vzip2_u8(first, second)));
    const uint16x8_t chromaFlags = vorrq_u16(u.flags, v.flags);
    const uint8x16_t any = vorrq_u8(vorrq_u8(lt.flags, lb.flags), vreinterpretq_u8_u16(chromaFlags));
    if (vmaxvq_u8(any) != 0) {
        fixFlagged<kUIndex>(top, bgrStride, yTop, yBottom, uv, lt.flags, lb.flags, chromaFlags);
    }
}

// Columns [x, end) two at a time through the scalar formulas.
template <int kUIndex>
void bgrColumnsScalar(const uint8_t *in, int32_t bgrStride, uint8_t *yTop, uint8_t *yBottom, uint8_t *uv,
                      int32_t x, int32_t end, const ChromaCoeffs &coeffs)
{
    for (; x + 1 < end; x += 2) {
        const ChromaPair c = bgrBlockToYuv(in + 3 * x, bgrStride, yTop + x, yBottom + x, coeffs);
        uv[x + kUIndex] = c.u;
        uv[x + 1 - kUIndex] = c.v;
    }
}

template <int kUIndex>
void bgrToYuv(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
              int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    if (height < 2) {
        return;
    }
    const int32_t blocks = width > 0 ? blockColumns(width) : 0;
    for (int32_t row = 0; row + 1 < height; row += 2) {
        const uint8_t *in = bgr + static_cast<ptrdiff_t>(row) * bgrStride;
        uint8_t *yTop = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        uint8_t *yBottom = yTop + yStride;
        uint8_t *uv = uvPlane + static_cast<ptrdiff_t>(row / 2) * uvStride;
        const int32_t done = forVectorSteps(blocks, [&](int32_t x) {
            convertBgr16<kUIndex>(in + 3 * x, bgrStride, yTop + x, yBottom + x, uv + x);
        });
        bgrColumnsScalar<kUIndex>(in, bgrStride, yTop, yBottom, uv, done, blocks, kBlockChroma);
        bgrColumnsScalar<kUIndex>(in, bgrStride, yTop, yBottom, uv, blocks, width, kPairChroma);
    }
}

}  // namespace

void nv21ToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
               uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    yuvToBgr<1>(yPlane, uvPlane, yStride, uvStride, bgr, bgrStride, width, height);
}

void nv12ToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
               uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    yuvToBgr<0>(yPlane, uvPlane, yStride, uvStride, bgr, bgrStride, width, height);
}

void bgrToNv21(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
               int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    bgrToYuv<1>(bgr, bgrStride, yPlane, uvPlane, yStride, uvStride, width, height);
}

void bgrToNv12(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
               int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    bgrToYuv<0>(bgr, bgrStride, yPlane, uvPlane, yStride, uvStride, width, height);
}

}  // namespace zelto

#else  // ZELTO_FORCE_SCALAR

namespace zelto {

void nv21ToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
               uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    nv21ToBgrRef(yPlane, uvPlane, yStride, uvStride, bgr, bgrStride, width, height);
}

void nv12ToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
               uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    nv12ToBgrRef(yPlane, uvPlane, yStride, uvStride, bgr, bgrStride, width, height);
}

void bgrToNv21(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
               int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    bgrToNv21Ref(bgr, bgrStride, yPlane, uvPlane, yStride, uvStride, width, height);
}

void bgrToNv12(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
               int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    bgrToNv12Ref(bgr, bgrStride, yPlane, uvPlane, yStride, uvStride, width, height);
}

}  // namespace zelto

#endif
