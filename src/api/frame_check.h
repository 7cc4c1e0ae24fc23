// Checks a host frame against the geometry that Init was given.
#pragma once

#include "api/beauty_handle.h"

namespace zelto {

// The failed condition as text, or null when the frame can be read and written safely.
const char *checkFrame(const Image &image, const FrameGeometry &geometry);

}  // namespace zelto
