// Per-pixel kernels of the guided soften filter on the 1/8-scale luma.
#pragma once

#include <cstdint>

namespace zelto {

// Edge-aware 9 x 9 blur of the w x h luma (rows packed): every pixel of the window (cut to the
// plane) weighs 255 - contrast; out = (V + S / 2) / S with S the weight sum (16 bits) and V the
// weighted luma sum, or the pixel's own luma where S is 0. columnSums holds 2 w values.
void guidedBlur(const uint8_t *luma, const uint8_t *contrast, uint8_t *out, int32_t w, int32_t h,
                uint32_t *columnSums);

// Blend of the blur into the working luma under skin x strength:
//   d = skin * alpha / 255 (rounded down);  v = blur * d + (255 - d) * luma
//   out = v / 255 rounded to nearest;  detailWeight = 255 - d
// so d = 0 (no skin) keeps the luma exactly, as does a blur equal to the luma.
void guidedBlend(const uint8_t *luma, const uint8_t *blur, const uint8_t *skin, const uint8_t *alpha,
                 uint8_t *out, uint8_t *detailWeight, int32_t count);

// Scalar references from the formulas (the blur window by window); same bytes as the above.
void guidedBlurRef(const uint8_t *luma, const uint8_t *contrast, uint8_t *out, int32_t w, int32_t h);
void guidedBlendRef(const uint8_t *luma, const uint8_t *blur, const uint8_t *skin, const uint8_t *alpha,
                    uint8_t *out, uint8_t *detailWeight, int32_t count);

}  // namespace zelto
