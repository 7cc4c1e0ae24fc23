// Vector colour conversions over both rows of a row pair, the chroma pairs of a step loaded
// once; the columns after the last whole 8-pixel block go two at a time through the scalar
// formulas. Gives the same bytes as the references in color_convert_ref.cpp: every float
// operation is done in the same order, unfused (this file and the reference are compiled with
// -ffp-contract=off).
#include "image/color_convert.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <cstddef>

// All converted values are small and finite, so SIMDe's x86 range and NaN fix-ups of the
// float-to-int conversion are not needed.
#define SIMDE_FAST_CONVERSION_RANGE
#define SIMDE_FAST_NANS
#include "image/bgr_lanes.h"
#include "image/color_pixel.h"

namespace zelto {
namespace {

using namespace colorpx;

// Lanes hold values 0..255, so the signed conversions serve (SIMDe maps them directly onto
// SSE2, the unsigned ones not).
float32x4_t lowToFloat(uint16x8_t v) { return vcvtq_f32_s32(vmovl_s16(vget_low_s16(vreinterpretq_s16_u16(v)))); }
float32x4_t highToFloat(uint16x8_t v) { return vcvtq_f32_s32(vmovl_s16(vget_high_s16(vreinterpretq_s16_u16(v)))); }

// +0.5, truncate toward zero, clamp to 0..255. Clamping the float to [0, 255] before the
// truncation gives the same integers, and lets the narrowing to bytes skip saturation.
uint32x4_t roundToInts(float32x4_t v)
{
    const float32x4_t clamped = vmaxq_f32(vminq_f32(vaddq_f32(v, vdupq_n_f32(0.5f)), vdupq_n_f32(255.0f)), vdupq_n_f32(0.0f));
    return vreinterpretq_u32_s32(vcvtq_s32_f32(clamped));
}

uint16x8_t roundToShorts(float32x4_t lo, float32x4_t hi)
{
    return vuzp1q_u16(vreinterpretq_u16_u32(roundToInts(lo)), vreinterpretq_u16_u32(roundToInts(hi)));
}

// 16 values, lanes 0-3 in v[0] ... 12-15 in v[3].
uint8x16_t roundToBytes(const float32x4_t v[4])
{
    return vuzp1q_u8(vreinterpretq_u8_u16(roundToShorts(v[0], v[1])), vreinterpretq_u8_u16(roundToShorts(v[2], v[3])));
}

struct Floats16 {
    float32x4_t v[4];
};

Floats16 toFloats(uint8x16_t bytes)
{
    const uint16x8_t lo = vmovl_u8(vget_low_u8(bytes)), hi = vmovl_u8(vget_high_u8(bytes));
    return {{lowToFloat(lo), highToFloat(lo), lowToFloat(hi), highToFloat(hi)}};
}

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

// Chroma terms of 16 columns (each pair's value twice).
struct ChromaTerms {
    Floats16 b, gu, gv, r;
};

// 8 centred chroma values as floats, pairs 0-3 and 4-7.
float32x4x2_t centredToFloat(uint8x16_t pairsSplit)
{
    const int16x8_t c = vreinterpretq_s16_u16(vsubl_u8(vget_low_u8(pairsSplit), vdup_n_u8(128)));
    return {{vcvtq_f32_s32(vmovl_s16(vget_low_s16(c))), vcvtq_f32_s32(vmovl_s16(vget_high_s16(c)))}};
}

Floats16 termTwice(const float32x4x2_t &x, float coeff)
{
    const float32x4x2_t lo = vzipq_f32(vmulq_n_f32(x.val[0], coeff), vmulq_n_f32(x.val[0], coeff));
    const float32x4x2_t hi = vzipq_f32(vmulq_n_f32(x.val[1], coeff), vmulq_n_f32(x.val[1], coeff));
    return {{lo.val[0], lo.val[1], hi.val[0], hi.val[1]}};
}

template <int kUIndex>
ChromaTerms loadChromaTerms(const uint8_t *uv)
{
    const uint8x16_t pairs = vld1q_u8(uv);
    const uint8x16_t first = vuzp1q_u8(pairs, pairs), second = vuzp2q_u8(pairs, pairs);
    const float32x4x2_t u = centredToFloat(kUIndex == 0 ? first : second);
    const float32x4x2_t v = centredToFloat(kUIndex == 0 ? second : first);
    return {termTwice(u, 1.772f), termTwice(u, kBlockUToG), termTwice(v, 0.71414f), termTwice(v, 1.402f)};
}

void convertRow16(const uint8_t *yRow, const ChromaTerms &t, uint8_t *out)
{
    const Floats16 y = toFloats(vld1q_u8(yRow));
    float32x4_t b[4], g[4], r[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = vaddq_f32(y.v[i], t.b.v[i]);
        g[i] = vsubq_f32(vsubq_f32(y.v[i], t.gu.v[i]), t.gv.v[i]);
        r[i] = vaddq_f32(y.v[i], t.r.v[i]);
    }
    lanes::storeBgr16(out, {{roundToBytes(b), roundToBytes(g), roundToBytes(r)}});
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
            const ChromaTerms terms = loadChromaTerms<kUIndex>(uv + x);
            convertRow16(y0 + x, terms, out0 + 3 * x);
            convertRow16(y1 + x, terms, out1 + 3 * x);
        });
        yuvColumnsScalar<kUIndex>(y0, y1, uv, out0, out1, done, blocks, kBlockUToG);
        yuvColumnsScalar<kUIndex>(y0, y1, uv, out0, out1, blocks, width, kPairUToG);
    }
}

// ---- BGR to YUV ----

struct BgrFloats {
    Floats16 b, g, r;
};

BgrFloats loadBgrFloats(const uint8_t *p)
{
    const uint8x16x3_t px = lanes::loadBgr16(p);
    return {toFloats(px.val[0]), toFloats(px.val[1]), toFloats(px.val[2])};
}

float32x4_t lumaOf(const BgrFloats &p, int i)
{
    return vaddq_f32(vaddq_f32(vmulq_n_f32(p.r.v[i], 0.299f), vmulq_n_f32(p.g.v[i], 0.587f)),
                     vmulq_n_f32(p.b.v[i], 0.114f));
}

float32x4_t uOf(const BgrFloats &p, int i)
{
    const float32x4_t t = vsubq_f32(vmulq_n_f32(p.b.v[i], 0.5f), vmulq_n_f32(p.r.v[i], kBlockChroma.rToU));
    return vaddq_f32(vsubq_f32(t, vmulq_n_f32(p.g.v[i], kBlockChroma.gToU)), vdupq_n_f32(128.0f));
}

float32x4_t vOf(const BgrFloats &p, int i)
{
    const float32x4_t t = vsubq_f32(vmulq_n_f32(p.r.v[i], 0.5f), vmulq_n_f32(p.g.v[i], kBlockChroma.gToV));
    return vaddq_f32(vsubq_f32(t, vmulq_n_f32(p.b.v[i], kBlockChroma.bToV)), vdupq_n_f32(128.0f));
}

uint8x16_t lumaBytes(const BgrFloats &p)
{
    const float32x4_t y[4] = {lumaOf(p, 0), lumaOf(p, 1), lumaOf(p, 2), lumaOf(p, 3)};
    return roundToBytes(y);
}

// Averages of the eight 2 x 2 blocks of 16 columns: down each column, then the two columns of
// each block.
template <typename Value>
void blockAverages(const BgrFloats &top, const BgrFloats &bottom, Value value, float32x4_t out[2])
{
    float32x4_t columns[4];
    for (int i = 0; i < 4; ++i) {
        columns[i] = vaddq_f32(value(top, i), value(bottom, i));
    }
    out[0] = vmulq_n_f32(vpaddq_f32(columns[0], columns[1]), 0.25f);
    out[1] = vmulq_n_f32(vpaddq_f32(columns[2], columns[3]), 0.25f);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "chroma pairs are packed as 16-bit lanes");

// Eight chroma pairs in the variant's order, from 8 first and 8 second values.
uint8x16_t interleavePairs(const float32x4_t first[2], const float32x4_t second[2])
{
    const uint16x8_t f = roundToShorts(first[0], first[1]), s = roundToShorts(second[0], second[1]);
    return vreinterpretq_u8_u16(vorrq_u16(f, vshlq_n_u16(s, 8)));
}

template <int kUIndex>
void convertBgr16(const uint8_t *top, int32_t bgrStride, uint8_t *yTop, uint8_t *yBottom, uint8_t *uv)
{
    const BgrFloats t = loadBgrFloats(top);
    const BgrFloats b = loadBgrFloats(top + bgrStride);
    vst1q_u8(yTop, lumaBytes(t));
    vst1q_u8(yBottom, lumaBytes(b));
    float32x4_t u[2], v[2];
    blockAverages(t, b, [](const BgrFloats &p, int i) { return uOf(p, i); }, u);
    blockAverages(t, b, [](const BgrFloats &p, int i) { return vOf(p, i); }, v);
    vst1q_u8(uv, kUIndex == 0 ? interleavePairs(u, v) : interleavePairs(v, u));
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
