// Box means of a byte plane straight from its rows, for the soften analysis: the same bytes
// as an integral image and boxMean (image/integral.h), with 16-bit running sums instead of a
// 32-bit table.
#pragma once

#include <cstdint>

namespace zelto {

constexpr int32_t kMaxBoxRadius = 4;

// Values of scratch that boxMeanOf needs for a plane w wide.
constexpr int32_t boxScratchCount(int32_t w) { return w + 2 * kMaxBoxRadius + 16; }

// dst (w x h, rows packed) = the mean of the (2 radius + 1)-square window around each pixel of
// the packed w x h plane src, clipped at the plane's edges and rounded half up:
// (sum + n / 2) / n for the n pixels inside. radius 0..kMaxBoxRadius; scratch holds
// boxScratchCount(w) values.
void boxMeanOf(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst, uint16_t *scratch);

// Scalar reference, window by window from the definition; same bytes as the above.
void boxMeanOfRef(const uint8_t *src, int32_t w, int32_t h, int32_t radius, uint8_t *dst);

}  // namespace zelto
