// Blends of two packed BGR pictures under an 8-bit mask (one byte per pixel, 255 fully
// inside), per byte of each pixel with m its pixel's mask byte:
//   inside:  out = (m A + (255 - m) B) / 255
//   outside: out = ((255 - m) A + m B) / 255
// each division rounded to the nearest integer (halves cannot occur), so a mask of 255 or 0
// gives one picture exactly.
// width x height pixels are blended (nothing when either side is below 1); out may be
// imageA or imageB.
#pragma once

#include <cstdint>

namespace zelto {

void blendInsideMask(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                     int32_t width, int32_t height);
void blendOutsideMask(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                      int32_t width, int32_t height);

// Scalar references, pixel by pixel; the functions above give the same bytes.
void blendInsideMaskRef(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                        int32_t width, int32_t height);
void blendOutsideMaskRef(const uint8_t *imageA, const uint8_t *imageB, uint8_t *out, const uint8_t *mask,
                         int32_t width, int32_t height);

}  // namespace zelto
