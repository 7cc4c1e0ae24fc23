// The Image record (public header) and its three operations: create, copy, release.
#pragma once

#include "zelto_glimra.h"

namespace zelto {

// Allocates a record and one pixel buffer sized for the format; null on failure (logged).
Image *createImage(int32_t width, int32_t height, int32_t stride, int32_t format);

// Copies the source's header (but not its plane pointers) and its pixels into dst, whose
// buffers must be large enough.
void copyImage(Image *dst, const Image *src);

// Frees an image made by createImage: pixels, then record.
void releaseImage(Image *image);

// True for the two YUV 4:2:0 semi-planar formats (NV12, NV21).
inline bool isYuv420(int32_t format) { return format == kZEImageFormat_NV12 || format == kZEImageFormat_NV21; }

}  // namespace zelto
