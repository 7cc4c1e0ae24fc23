/*
 * Builds an image as two heap blocks, a zeroed record and one pixel buffer. A two-plane image
 * keeps its chroma in that same buffer: data[1] points into the block data[0] owns, so release
 * frees only data[0] and then the record. Copying allocates nothing and writes through the plane
 * pointers the destination already holds.
 */
#include "image/image.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace zelto {

Image *createImage(int32_t width, int32_t height, int32_t stride, int32_t format)
{
    // Zeroed memory leaves data[1] null for the single-plane formats.
    auto *image = static_cast<Image *>(std::calloc(1, sizeof(Image)));
    if (image == nullptr) {
        GLM_LOGE("create image failed, out of memory");
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->format = format;
    image->stride[0] = stride;
    image->stride[1] = stride;

    // Sizes follow the record's int32 arithmetic; the product is formed in 64 bits so that a
    // huge request fails the allocation instead of wrapping.
    const int64_t s = static_cast<int64_t>(stride) * height;
    // Stride counts pixels, so the 24-bit formats take 3 * s bytes. NV12 with stride 640 and
    // height 480 gives s = 307200 and 460800 bytes, the last 153600 being chroma.
    int64_t bytes = 0;
    switch (format) {
    case kZEImageFormat_Packed24:
    case kZEImageFormat_BGR24: bytes = 3 * s; break;
    case kZEImageFormat_NV12:
    case kZEImageFormat_NV21: bytes = 3 * s / 2; break;
    case kZEImageFormat_GRAY: bytes = s; break;
    default:
        GLM_LOGE("unsupported format : %x", static_cast<unsigned>(format));
        std::free(image);
        return nullptr;
    }
    // A zero size still asks for one byte, because malloc(0) may return null and would pass for a
    // failure.
    void *pixels = (bytes >= 0 && bytes <= INT32_MAX) ? std::malloc(bytes > 0 ? bytes : 1) : nullptr;
    if (pixels == nullptr) {
        GLM_LOGE("imgae data malloc failed, out of memory");
        std::free(image);
        return nullptr;
    }
    image->data[0] = static_cast<uint8_t *>(pixels);
    if (isYuv420(format)) {
        image->data[1] = image->data[0] + s;
    }
    return image;
}

namespace {
void copyBytes(uint8_t *dst, const uint8_t *src, size_t bytes)
{
    // memcpy needs valid pointers even for a length of zero.
    if (bytes > 0) {
        std::memcpy(dst, src, bytes);
    }
}
}  // namespace

void copyImage(Image *dst, const Image *src)
{
    dst->width = src->width;
    dst->height = src->height;
    dst->format = src->format;
    std::memcpy(dst->stride, src->stride, sizeof dst->stride);

    const size_t lumaBytes = static_cast<size_t>(src->stride[0]) * src->height;
    if (isYuv420(src->format)) {
        copyBytes(dst->data[0], src->data[0], lumaBytes);
        copyBytes(dst->data[1], src->data[1], static_cast<size_t>(src->stride[1]) * src->height / 2);
    } else if (src->format == kZEImageFormat_GRAY) {
        copyBytes(dst->data[0], src->data[0], lumaBytes);
    }
}

void releaseImage(Image *image)
{
    if (image == nullptr) {
        GLM_LOGE("image is nullptr");
        return;
    }
    std::free(image->data[0]);
    std::free(image);
}

}  // namespace zelto
