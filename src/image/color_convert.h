// Conversions between YUV 4:2:0 semi-planar pictures (NV21: chroma pairs V,U; NV12: U,V)
// and packed BGR, in single-precision floating point.
//
// Columns are taken in blocks of 8 pixels from the left while a block fits, the rest two at
// a time; the two kinds of column use slightly different coefficients (see the .cpp files),
// so a column can differ by one level depending on which kind it is.
//
// Nothing is written when a size does not allow work: YUV to BGR needs an even width and an
// even height of at least 2; BGR to YUV needs a height of at least 2 and leaves an odd last
// row or column unwritten.
#pragma once

#include <cstdint>

namespace zelto {

void nv21ToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
               uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height);
void nv12ToBgr(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
               uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height);
void bgrToNv21(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
               int32_t yStride, int32_t uvStride, int32_t width, int32_t height);
void bgrToNv12(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
               int32_t yStride, int32_t uvStride, int32_t width, int32_t height);

// Scalar references, pixel by pixel from the formulas; the functions above give the same bytes.
void nv21ToBgrRef(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
                  uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height);
void nv12ToBgrRef(const uint8_t *yPlane, const uint8_t *uvPlane, int32_t yStride, int32_t uvStride,
                  uint8_t *bgr, int32_t bgrStride, int32_t width, int32_t height);
void bgrToNv21Ref(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
                  int32_t yStride, int32_t uvStride, int32_t width, int32_t height);
void bgrToNv12Ref(const uint8_t *bgr, int32_t bgrStride, uint8_t *yPlane, uint8_t *uvPlane,
                  int32_t yStride, int32_t uvStride, int32_t width, int32_t height);

}  // namespace zelto
