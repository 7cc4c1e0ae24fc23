// Vector colour conversions: 8-pixel column blocks over both rows of a row pair, the block's
// four chroma pairs loaded once; the columns after the last whole block go two at a time
// through the scalar formulas. Gives the same bytes as the references in color_convert_ref.cpp:
// every float operation is done in the same order, unfused (this file and the reference are
// compiled with -ffp-contract=off).
#include "image/color_convert.h"

#if !defined(ZELTO_FORCE_SCALAR)

#include <cstddef>

// All converted values are small and finite, so SIMDe's x86 range and NaN fix-ups of the
// float-to-int conversion are not needed.
#define SIMDE_FAST_CONVERSION_RANGE
#define SIMDE_FAST_NANS
#include "image/neon.h"
#include "image/color_pixel.h"

namespace zelto {
namespace {

using namespace colorpx;

float32x4_t lowToFloat(uint16x8_t v) { return vcvtq_f32_u32(vmovl_u16(vget_low_u16(v))); }
float32x4_t highToFloat(uint16x8_t v) { return vcvtq_f32_u32(vmovl_u16(vget_high_u16(v))); }

// +0.5, truncate, saturate to 0..255.
int16x4_t roundToInt16(float32x4_t v) { return vqmovn_s32(vcvtq_s32_f32(vaddq_f32(v, vdupq_n_f32(0.5f)))); }
uint8x8_t roundToBytes(float32x4_t lo, float32x4_t hi)
{
    return vqmovun_s16(vcombine_s16(roundToInt16(lo), roundToInt16(hi)));
}

// ---- YUV to BGR ----

// Chroma terms of 8 columns (each pair's value twice), lanes 0-3 in [0], 4-7 in [1].
struct ChromaTerms {
    float32x4x2_t b, gu, gv, r;
};

float32x4_t chromaToFloat(uint8x8_t c)
{
    const int16x8_t centred = vreinterpretq_s16_u16(vsubl_u8(c, vdup_n_u8(128)));
    return vcvtq_f32_s32(vmovl_s16(vget_low_s16(centred)));
}

template <int kUIndex>
ChromaTerms loadChromaTerms(const uint8_t *uv)
{
    const uint8x8_t pairs = vld1_u8(uv);
    const uint8x8x2_t split = vuzp_u8(pairs, pairs);
    const float32x4_t u = chromaToFloat(split.val[kUIndex]);
    const float32x4_t v = chromaToFloat(split.val[1 - kUIndex]);
    auto twice = [](float32x4_t t) { return vzipq_f32(t, t); };
    return {twice(vmulq_n_f32(u, 1.772f)), twice(vmulq_n_f32(u, kBlockUToG)),
            twice(vmulq_n_f32(v, 0.71414f)), twice(vmulq_n_f32(v, 1.402f))};
}

void convertBlockRow(const uint8_t *yRow, const ChromaTerms &t, uint8_t *out)
{
    const uint16x8_t y16 = vmovl_u8(vld1_u8(yRow));
    const float32x4_t y[2] = {lowToFloat(y16), highToFloat(y16)};
    uint8x8x3_t bgr;
    bgr.val[0] = roundToBytes(vaddq_f32(y[0], t.b.val[0]), vaddq_f32(y[1], t.b.val[1]));
    bgr.val[1] = roundToBytes(vsubq_f32(vsubq_f32(y[0], t.gu.val[0]), t.gv.val[0]),
                              vsubq_f32(vsubq_f32(y[1], t.gu.val[1]), t.gv.val[1]));
    bgr.val[2] = roundToBytes(vaddq_f32(y[0], t.r.val[0]), vaddq_f32(y[1], t.r.val[1]));
    vst3_u8(out, bgr);
}

template <int kUIndex>
void yuvToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
              uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height)
{
    if (width % 2 != 0 || height % 2 != 0 || height < 2) {
        return;
    }
    for (int32_t row = 0; row < height; row += 2) {
        const uint8_t *y0 = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        const uint8_t *y1 = y0 + yStride;
        const uint8_t *uv = uvPlane + static_cast<ptrdiff_t>(row / 2) * uvStride;
        uint8_t *out0 = bgr + static_cast<ptrdiff_t>(row) * bgrStride;
        uint8_t *out1 = out0 + bgrStride;
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            const ChromaTerms terms = loadChromaTerms<kUIndex>(uv + x);
            convertBlockRow(y0 + x, terms, out0 + 3 * x);
            convertBlockRow(y1 + x, terms, out1 + 3 * x);
        }
        for (; x < width; x += 2) {
            const float u = static_cast<float>(uv[x + kUIndex]) - 128.0f;
            const float v = static_cast<float>(uv[x + 1 - kUIndex]) - 128.0f;
            for (int32_t c = x; c < x + 2; ++c) {
                colorpx::yuvToBgr(y0[c], u, v, kPairUToG, out0 + 3 * c);
                colorpx::yuvToBgr(y1[c], u, v, kPairUToG, out1 + 3 * c);
            }
        }
    }
}

// ---- BGR to YUV ----

// B, G, R of 8 pixels as floats, lanes 0-3 in [0], 4-7 in [1].
struct BgrFloats {
    float32x4_t b[2], g[2], r[2];
};

BgrFloats loadBgr8(const uint8_t *p)
{
    const uint8x8x3_t px = vld3_u8(p);
    const uint16x8_t b = vmovl_u8(px.val[0]);
    const uint16x8_t g = vmovl_u8(px.val[1]);
    const uint16x8_t r = vmovl_u8(px.val[2]);
    return {{lowToFloat(b), highToFloat(b)}, {lowToFloat(g), highToFloat(g)}, {lowToFloat(r), highToFloat(r)}};
}

float32x4_t lumaOf(const BgrFloats &p, int h)
{
    return vaddq_f32(vaddq_f32(vmulq_n_f32(p.r[h], 0.299f), vmulq_n_f32(p.g[h], 0.587f)),
                     vmulq_n_f32(p.b[h], 0.114f));
}

float32x4_t uOf(const BgrFloats &p, int h)
{
    const float32x4_t t = vsubq_f32(vmulq_n_f32(p.b[h], 0.5f), vmulq_n_f32(p.r[h], kBlockChroma.rToU));
    return vaddq_f32(vsubq_f32(t, vmulq_n_f32(p.g[h], kBlockChroma.gToU)), vdupq_n_f32(128.0f));
}

float32x4_t vOf(const BgrFloats &p, int h)
{
    const float32x4_t t = vsubq_f32(vmulq_n_f32(p.r[h], 0.5f), vmulq_n_f32(p.g[h], kBlockChroma.gToV));
    return vaddq_f32(vsubq_f32(t, vmulq_n_f32(p.b[h], kBlockChroma.bToV)), vdupq_n_f32(128.0f));
}

// Average of the 2 x 2 values: down each column, then the two columns of each block.
float32x4_t blockAverage(float32x4_t top0, float32x4_t bottom0, float32x4_t top1, float32x4_t bottom1)
{
    return vmulq_n_f32(vpaddq_f32(vaddq_f32(top0, bottom0), vaddq_f32(top1, bottom1)), 0.25f);
}

// Four chroma pairs in the variant's order, from 4 first and 4 second values.
uint8x8_t interleavePairs(float32x4_t first, float32x4_t second)
{
    const uint8x8_t bytes = vqmovun_s16(vcombine_s16(roundToInt16(first), roundToInt16(second)));
    return vzip_u8(bytes, vext_u8(bytes, bytes, 4)).val[0];
}

template <int kUIndex>
void convertBgrBlock(const uint8_t *top, int32_t bgrStride, uint8_t *yTop, uint8_t *yBottom, uint8_t *uv)
{
    const BgrFloats t = loadBgr8(top);
    const BgrFloats b = loadBgr8(top + bgrStride);
    vst1_u8(yTop, roundToBytes(lumaOf(t, 0), lumaOf(t, 1)));
    vst1_u8(yBottom, roundToBytes(lumaOf(b, 0), lumaOf(b, 1)));
    const float32x4_t u = blockAverage(uOf(t, 0), uOf(b, 0), uOf(t, 1), uOf(b, 1));
    const float32x4_t v = blockAverage(vOf(t, 0), vOf(b, 0), vOf(t, 1), vOf(b, 1));
    vst1_u8(uv, kUIndex == 0 ? interleavePairs(u, v) : interleavePairs(v, u));
}

template <int kUIndex>
void bgrToYuv(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
              int32_t yStride, int32_t uvStride, int32_t width, int32_t height)
{
    if (height < 2) {
        return;
    }
    for (int32_t row = 0; row + 1 < height; row += 2) {
        const uint8_t *in = bgr + static_cast<ptrdiff_t>(row) * bgrStride;
        uint8_t *yTop = yPlane + static_cast<ptrdiff_t>(row) * yStride;
        uint8_t *yBottom = yTop + yStride;
        uint8_t *uv = uvPlane + static_cast<ptrdiff_t>(row / 2) * uvStride;
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            convertBgrBlock<kUIndex>(in + 3 * x, bgrStride, yTop + x, yBottom + x, uv + x);
        }
        for (; x + 1 < width; x += 2) {
            const ChromaPair c = bgrBlockToYuv(in + 3 * x, bgrStride, yTop + x, yBottom + x, kPairChroma);
            uv[x + kUIndex] = c.u;
            uv[x + 1 - kUIndex] = c.v;
        }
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
