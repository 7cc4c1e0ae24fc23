// Integral image and box mean.
#include "image/integral.h"

namespace zelto {

int buildIntegral(const uint8_t *src, int w, int h, int32_t *integral, int rowLength)
{
    return buildIntegralRef(src, w, h, integral, rowLength);
}

int boxMean(uint8_t *dst, int w, int h, int radius, const int32_t *integral)
{
    return boxMeanRef(dst, w, h, radius, integral);
}

}  // namespace zelto
