// Scalar references of the make-up blends.
#include <algorithm>
#include <cstdlib>

#include "makeup/makeup_kernels.h"

namespace zelto {
namespace {

// Adding 128 before the shift makes a gain of 256 return the value unchanged, while a gain of 255
// falls slightly short: 255 with 255 gives 254.
int32_t scaled(int32_t value, int32_t gain) { return (value * gain + 128) >> 8; }

// The +2 rounds the mean half up: weights 255, 255, 0, 0 give 512 >> 2 = 128.
int32_t pairWeight(int32_t w00, int32_t w01, int32_t w10, int32_t w11) { return (w00 + w01 + w10 + w11 + 2) >> 2; }

// For w in 0..256 the two weights add up to 256, so the result stays between c and target and
// needs no clamp.
uint8_t toward(int32_t c, int32_t target, int32_t w)
{
    return static_cast<uint8_t>((c * (256 - w) + target * w + 128) >> 8);
}

// The clamp is needed because the shift is signed and can leave the byte range at either end: y
// 250, w 128, shift 20 gives 260, stored as 255.
uint8_t shifted(int32_t y, int32_t w, int32_t shift) { return static_cast<uint8_t>(std::clamp(y + scaled(w, shift), 0, 255)); }

int32_t saturationWeight(int32_t c0, int32_t c1, bool vFirst)
{
    // Undoes the plane order first, since V and U count differently: V 148 and U 100 give d =
    // max(20, 14) = 20, hence a weight of 128.
    const int32_t v = vFirst ? c0 : c1;
    const int32_t u = vFirst ? c1 : c0;
    const int32_t d = std::max(std::abs(v - 128), std::abs(u - 128) >> 1);
    return std::min(255, (24 - std::min(d, 24)) * 32);
}

int32_t teethWeight(int32_t y, int32_t m, int32_t sat, const WhitenParams &p)
{
    const int32_t br = std::min(255, std::max(0, y - p.lumaFloor) * 16);
    // Each step rounds on its own, so the order of the factors is part of the result; with m, br
    // and sat at 255 and gain 256 the weight is 253.
    return scaled(scaled(scaled(m, br), sat), p.gain);
}

uint8_t lifted(int32_t y, int32_t w) { return static_cast<uint8_t>(std::min(255, y + scaled(w, 14))); }

// The luma of the 2 x 2 block at column x shifted by its masks' weights at the gain; the
// block's chroma weight.
int32_t shiftLumaBlock(uint8_t *y0, uint8_t *y1, const uint8_t *m0, const uint8_t *m1, int32_t x, int32_t gain,
                       int32_t lumaShift)
{
    // The weights depend on the masks and gain alone, so the luma can be overwritten before the
    // caller uses the returned mean on the chroma.
    const int32_t w00 = scaled(m0[x], gain), w01 = scaled(m0[x + 1], gain);
    const int32_t w10 = scaled(m1[x], gain), w11 = scaled(m1[x + 1], gain);
    y0[x] = shifted(y0[x], w00, lumaShift);
    y0[x + 1] = shifted(y0[x + 1], w01, lumaShift);
    y1[x] = shifted(y1[x], w10, lumaShift);
    y1[x + 1] = shifted(y1[x + 1], w11, lumaShift);
    return pairWeight(w00, w01, w10, w11);
}

}  // namespace

void tintRowPairRef(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                    const TintParams &p)
{
    // x indexes luma columns and chroma bytes alike, because a pair takes two bytes per two
    // columns.
    for (int32_t x = 0; x + 1 < width; x += 2) {
        const int32_t wc = shiftLumaBlock(y0, y1, m0, m1, x, p.gain, p.lumaShift);
        uv[x] = toward(uv[x], p.target0, wc);
        uv[x + 1] = toward(uv[x + 1], p.target1, wc);
    }
}

void shiftRowPairRef(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                     const ShiftParams &p)
{
    for (int32_t x = 0; x + 1 < width; x += 2) {
        const int32_t wc = shiftLumaBlock(y0, y1, m0, m1, x, p.gain, p.lumaShift);
        uv[x] = shifted(uv[x], wc, p.shift0);
        uv[x + 1] = shifted(uv[x + 1], wc, p.shift1);
    }
}

void whitenRowPairRef(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                      const WhitenParams &p)
{
    for (int32_t x = 0; x + 1 < width; x += 2) {
        // Must be read before the pair is rewritten below; all four pixels of the block share it.
        const int32_t sat = saturationWeight(uv[x], uv[x + 1], p.vFirst);
        const int32_t w00 = teethWeight(y0[x], m0[x], sat, p), w01 = teethWeight(y0[x + 1], m0[x + 1], sat, p);
        const int32_t w10 = teethWeight(y1[x], m1[x], sat, p), w11 = teethWeight(y1[x + 1], m1[x + 1], sat, p);
        y0[x] = lifted(y0[x], w00);
        y0[x + 1] = lifted(y0[x + 1], w01);
        y1[x] = lifted(y1[x], w10);
        y1[x + 1] = lifted(y1[x + 1], w11);
        // At a block weight of 253 wn is 221, so a chroma byte of 148 ends at 131, close to
        // neutral but not on it.
        const int32_t wn = scaled(pairWeight(w00, w01, w10, w11), 224);
        uv[x] = toward(uv[x], 128, wn);
        uv[x + 1] = toward(uv[x + 1], 128, wn);
    }
}

}  // namespace zelto
