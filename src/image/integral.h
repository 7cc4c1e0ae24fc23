// Summed-area table of a byte plane and the box means read from it.
#pragma once

#include <cstdint>

namespace zelto {

// Fills the (h + 1) x (w + 1) integral image of the tightly packed w x h plane src; rows of
// the integral are rowLength (w + 1) elements apart. Entry [y][x] is the sum of src over
// rows < y and columns < x. Returns 0.
int buildIntegral(const uint8_t *src, int w, int h, int32_t *integral, int rowLength);

// Writes the mean of the (2 radius + 1)-square window around every pixel, clipped at the
// plane's edges, rounded half up ((sum + n / 2) / n for n pixels in the window), from an
// integral image built for the same w and h. Returns 0.
int boxMean(uint8_t *dst, int w, int h, int radius, const int32_t *integral);

// Scalar versions, element by element from the definitions; same results as the above.
int buildIntegralRef(const uint8_t *src, int w, int h, int32_t *integral, int rowLength);
int boxMeanRef(uint8_t *dst, int w, int h, int radius, const int32_t *integral);

}  // namespace zelto
