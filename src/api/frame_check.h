// Checks a host frame against the geometry that Init was given.
#pragma once

#include "api/beauty_handle.h"

namespace zelto {

// The largest frames the library takes: sides up to 8192 pixels, row strides up to 16384 bytes.
// With these every plane size (at most 16384 x 8192 x 3 / 2 bytes) fits an int32 as well, so
// no size computation of any stage can overflow.
constexpr int32_t kMaxFrameSide = 8192;
constexpr int32_t kMaxFrameStride = 16384;

// The failed condition as text, or null when Init's frame geometry can be handled: sides of
// 1 to 8192 pixels and a luma stride from the width up to 16384 bytes.
const char *checkInitGeometry(const InitParam &param);

// The failed condition as text, or null when the frame can be read and written safely.
const char *checkFrame(const Image &image, const FrameGeometry &geometry);

}  // namespace zelto
