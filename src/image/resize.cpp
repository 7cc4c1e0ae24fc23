// Bilinear resizes of byte planes and YUV 4:2:0 semi-planar images.
#include "image/resize.h"

namespace zelto {

int resizeGrey(const Image *src, Image *dst, int firstRow, int endRow)
{
    return resizeGreyRef(src, dst, firstRow, endRow);
}

int resizeYuv420(const Image *src, Image *dst) { return resizeYuv420Ref(src, dst); }

}  // namespace zelto
