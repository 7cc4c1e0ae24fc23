// Per-pixel kernels of the guided soften filter on the 1/8-scale luma.
#pragma once

#include <cstdint>

namespace zelto {

// The mean of the full-size luma (srcW x srcH, rows srcStride apart) over each small pixel's
// footprint, into the w x h plane (rows packed): small pixel (i, j) covers columns
// [x0, x1) and rows [y0, y1) with x0 = min(i srcW / w, srcW - 1), x1 = max(x0 + 1,
// (i + 1) srcW / w) (integer division) and the rows alike; out = (sum + count / 2) / count.
// Unlike the 1/8-scale resize, which reads two of every eight columns and rows, every pixel
// counts, so the mean keeps the brightness of textured skin. columnSums holds srcW values
// (scratch).
void areaMean(const uint8_t *src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t *out, int32_t w,
              int32_t h, uint16_t *columnSums);

// The weight of the full-size detail under skin x strength:
//   detailWeight = 255 - skin * alpha / 255 (the quotient rounded down)
// so no skin or no strength keeps the detail whole (255).
void guidedDetailWeight(const uint8_t *skin, const uint8_t *alpha, uint8_t *detailWeight, int32_t count);

// Scalar references from the formulas (the mean footprint by footprint); same bytes as the above.
void areaMeanRef(const uint8_t *src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t *out, int32_t w,
                 int32_t h);
void guidedDetailWeightRef(const uint8_t *skin, const uint8_t *alpha, uint8_t *detailWeight, int32_t count);

}  // namespace zelto
