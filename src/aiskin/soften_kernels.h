// Per-pixel kernels of the soften-strength analysis and of the network-output blend.
//
// Both the per-face soften mask and the guided soften measure local structure the same way:
// a table maps |mean9x9 - mean3x3| to an edge value, a box mean of the edge values is the
// contrast, and the strength of a pixel is
//   g = 255 - min(255, c + c / 4)
//   a = min(255, 2 * max(0, e - min(255, 2 c)))
//   v = max(floor, min(255, 3 g + g / 8 + a))
//   strength = min(255, (v * scale) >> 7)
// with c the contrast, e the edge value, scale 0..128 from the soften level and floor the
// least strength before the scale: the per-face soften mask keeps 80 so that the network's
// output reaches the features a little; the guided soften takes 0 and leaves edges alone.
#pragma once

#include <cstdint>

namespace zelto {

// out[i] = table[|a[i] - b[i]|] for count bytes.
void edgeLookup(const uint8_t *a, const uint8_t *b, const uint8_t *table, uint8_t *out, int32_t count);

// out[i] = strength of contrast[i] and edge[i] as above; scale is 0..128.
void softenStrength(const uint8_t *contrast, const uint8_t *edge, int32_t scale, uint8_t floor, uint8_t *out,
                    int32_t count);

// Blends the network output into the packed BGR input, pixel by pixel:
//   w = min(alpha[i], soften[i], face[i]);  in = (out * w + in * (255 - w)) / 255 rounded
// for the three bytes of each pixel: w = 0 keeps the input, w = 255 gives the output, and an
// output equal to the input changes nothing. Groups of 16 pixels on the vector unit.
void blendNetOutput(const uint8_t *alpha, const uint8_t *soften, const uint8_t *face,
                    const uint8_t *netOut, uint8_t *bgr, int32_t pixels);

// Scalar references, element by element from the formulas; same bytes as the above.
void edgeLookupRef(const uint8_t *a, const uint8_t *b, const uint8_t *table, uint8_t *out, int32_t count);
void softenStrengthRef(const uint8_t *contrast, const uint8_t *edge, int32_t scale, uint8_t floor, uint8_t *out,
                       int32_t count);
void blendNetOutputRef(const uint8_t *alpha, const uint8_t *soften, const uint8_t *face,
                       const uint8_t *netOut, uint8_t *bgr, int32_t pixels);

}  // namespace zelto
