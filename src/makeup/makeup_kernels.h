// Per-pixel make-up blends on one pair of frame rows and the chroma row that serves them
// (YUV 4:2:0 semi-planar), `width` luma pixels (even) from the given pointers on. The chroma
// row holds width / 2 pairs in plane order (c0, c1): (V, U) for NV21, (U, V) for NV12.
// m0 and m1 are the effect's mask bytes of the two rows (255 full effect).
//
// Weights are 8-bit fixed point, every division by 256 rounds the half up (+128 >> 8; an
// arithmetic shift for signed values), and a chroma pair takes the mean of its four pixels'
// weights: wc = (w00 + w01 + w10 + w11 + 2) >> 2.
#pragma once

#include <cstdint>

namespace zelto {

// Lip colour: the chroma moves toward a target, the luma by a fixed shift, so the
// luma's shading and texture stay.
//   w  = (m g + 128) >> 8                      per pixel, g the gain 0..256
//   Y' = clamp(Y + ((w shift + 128) >> 8))     shift in -127..127
//   C' = (C (256 - wc) + T wc + 128) >> 8      T the target's byte for that chroma plane
struct TintParams {
    int32_t gain;
    int32_t lumaShift;
    uint8_t target0;  // the target's chroma in plane order
    uint8_t target1;
};

// Blush: luma and chroma move by fixed shifts (the gaps between the target and the cheek's
// own mean), so the change follows the mask alone and the skin keeps its own texture in both.
//   w  = (m g + 128) >> 8                       per pixel, g the gain 0..256
//   Y' = clamp(Y + ((w shiftY + 128) >> 8))
//   C' = clamp(C + ((wc shiftC + 128) >> 8))    shiftC per chroma plane; all shifts -127..127
struct ShiftParams {
    int32_t gain;
    int32_t lumaShift;
    int32_t shift0;  // chroma shifts in plane order
    int32_t shift1;
};

// Whiter teeth: bright pixels of low saturation move toward neutral chroma and up in luma.
// For each 2 x 2 block, with U and V its chroma bytes:
//   d   = max(|V - 128|, |U - 128| >> 1)      red (gums, tongue, lips) counts twice as much
//   sat = min(255, (24 - min(d, 24)) 32)      full up to d = 16, none from d = 24 on
// per pixel:
//   br  = min(255, max(0, Y - lumaFloor) 16)
//   w   = ((((m br + 128) >> 8) sat + 128) >> 8) g + 128) >> 8   g the gain 0..256
//   Y'  = min(255, Y + ((w 14 + 128) >> 8))
// per chroma pair:
//   wn  = (wc 224 + 128) >> 8                  7/8 of the way to neutral at full weight
//   C'  = (C (256 - wn) + 128 wn + 128) >> 8
// Every term is taken from the bytes before the change.
struct WhitenParams {
    int32_t gain;
    int32_t lumaFloor;  // 0..255
    bool vFirst;        // the chroma pairs are (V, U): NV21
};

// 16 pixels per step, the last ones through the reference; same bytes as the references.
void tintRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                 const TintParams &p);
void shiftRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                  const ShiftParams &p);
void whitenRowPair(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                   const WhitenParams &p);

// Scalar references, pixel by pixel from the formulas.
void tintRowPairRef(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                    const TintParams &p);
void shiftRowPairRef(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                     const ShiftParams &p);
void whitenRowPairRef(uint8_t *y0, uint8_t *y1, uint8_t *uv, const uint8_t *m0, const uint8_t *m1, int32_t width,
                      const WhitenParams &p);

}  // namespace zelto
