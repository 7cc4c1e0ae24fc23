/*
 * Tests conditions in a fixed order and returns the text of the first that fails, or null when all
 * hold. The geometry given to Init is bounded first; later frames must then match it in format,
 * size and luma stride.
 */
#include "api/frame_check.h"

#include "image/image.h"

namespace zelto {

const char *checkInitGeometry(const InitParam &param)
{
    if (param.width < 1 || param.width > kMaxFrameSide || param.height < 1 || param.height > kMaxFrameSide) {
        return "width, height in 1..8192";
    }
    if (param.stride < param.width || param.stride > kMaxFrameStride) return "width <= stride <= 16384";
    return nullptr;
}

const char *checkFrame(const Image &image, const FrameGeometry &geometry)
{
    if (!isYuv420(image.format)) return "format == 17 || format == 18";
    if (image.format != geometry.format) return "format == init format";
    if (image.data[0] == nullptr || image.data[1] == nullptr) return "data[0] != nullptr && data[1] != nullptr";
    if (image.width <= 0 || image.height <= 0) return "width > 0 && height > 0";
    // 4:2:0 chroma holds one sample pair per 2 x 2 pixels, so an odd side would end in half a
    // block.
    if ((image.width & 1) != 0 || (image.height & 1) != 0) return "width and height are even";
    if (image.width != geometry.width || image.height != geometry.height) return "width, height == init width, height";
    if (image.stride[0] < image.width || image.stride[1] < image.width) return "stride[0] >= width && stride[1] >= width";
    if (image.stride[0] != geometry.stride) return "stride[0] == init stride";
    // Init gives no chroma stride to compare with, so this one is only bounded.
    if (image.stride[1] > kMaxFrameStride) return "stride[1] <= 16384";
    return nullptr;
}

}  // namespace zelto
