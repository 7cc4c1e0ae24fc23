// Quarter and half turns of byte planes and YUV 4:2:0 semi-planar images.
#include "image/resize.h"

namespace zelto {

void rotatePlaneQuarter(Image *dst, const Image *src, int angle) { rotatePlaneQuarterRef(dst, src, angle); }
void rotateYuv420(Image *dst, const Image *src, int angle) { rotateYuv420Ref(dst, src, angle); }
void rotatePlaneHalf(Image *dst, const Image *src) { rotatePlaneHalfRef(dst, src); }

}  // namespace zelto
