// Per-pixel formulas shared by the scalar references and the scalar remainder columns of the
// vector conversions. Internal to the colour conversion files.
#pragma once

#include <cstdint>

namespace zelto::colorpx {

// U coefficient of G in YUV to BGR: 8-pixel block columns use 0.34413, the remaining
// columns 0.34414. The other coefficients are the same in both.
constexpr float kBlockUToG = 0.34413f;
constexpr float kPairUToG = 0.34414f;

// Chroma coefficients of BGR to YUV (R and G for U', G and B for V').
struct ChromaCoeffs {
    float rToU, gToU, gToV, bToV;
};
constexpr ChromaCoeffs kBlockChroma{0.16875f, 0.33126f, 0.41869f, 0.08131f};
constexpr ChromaCoeffs kPairChroma{0.1687f, 0.3313f, 0.4187f, 0.0813f};

// Adds 0.5, truncates toward zero and clamps to 0..255.
inline uint8_t roundToByte(float value)
{
    const int32_t i = static_cast<int32_t>(value + 0.5f);
    return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// One pixel of YUV to BGR; u and v are the chroma bytes minus 128.
inline void yuvToBgr(uint8_t luma, float u, float v, float uToG, uint8_t *out)
{
    const float y = luma;
    out[0] = roundToByte(y + 1.772f * u);
    out[1] = roundToByte(y - uToG * u - 0.71414f * v);
    out[2] = roundToByte(y + 1.402f * v);
}

inline uint8_t bgrToLuma(const uint8_t *p)
{
    return roundToByte(0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0]);
}

// U' and V' of one pixel, before the 2 x 2 average.
inline float bgrToU(const uint8_t *p, const ChromaCoeffs &c)
{
    return 0.5f * p[0] - c.rToU * p[2] - c.gToU * p[1] + 128.0f;
}

inline float bgrToV(const uint8_t *p, const ChromaCoeffs &c)
{
    return 0.5f * p[2] - c.gToV * p[1] - c.bToV * p[0] + 128.0f;
}

// Chroma pair of the 2 x 2 block at top (and the row below, stride bytes on). The four U' are
// summed down each column first, then across: (top-left + bottom-left) + (top-right +
// bottom-right), the order the vector code uses.
struct ChromaPair {
    uint8_t u, v;
};
inline ChromaPair bgrBlockChroma(const uint8_t *top, int32_t bgrStride, const ChromaCoeffs &c)
{
    const uint8_t *bottom = top + bgrStride;
    const float u = (bgrToU(top, c) + bgrToU(bottom, c)) + (bgrToU(top + 3, c) + bgrToU(bottom + 3, c));
    const float v = (bgrToV(top, c) + bgrToV(bottom, c)) + (bgrToV(top + 3, c) + bgrToV(bottom + 3, c));
    return {roundToByte(u * 0.25f), roundToByte(v * 0.25f)};
}

// Writes Y of the 2 x 2 block at top and returns its chroma pair.
inline ChromaPair bgrBlockToYuv(const uint8_t *top, int32_t bgrStride, uint8_t *yTop,
                                uint8_t *yBottom, const ChromaCoeffs &c)
{
    const uint8_t *bottom = top + bgrStride;
    yTop[0] = bgrToLuma(top);
    yTop[1] = bgrToLuma(top + 3);
    yBottom[0] = bgrToLuma(bottom);
    yBottom[1] = bgrToLuma(bottom + 3);
    return bgrBlockChroma(top, bgrStride, c);
}

}  // namespace zelto::colorpx
