// The face regions of one frame: enlarged face rectangles with an orientation code each.
#pragma once

#include <cstdint>

#include "zelto_glimra.h"

namespace zelto {

constexpr int kMaxFaces = 3;

struct FaceRoi {
    int32_t faceNum = 0;              // valid entries, 0 to 3
    FaceRect rects[kMaxFaces] = {};   // frame pixels, even left and top edges
    int32_t orientation[kMaxFaces] = {};  // 0 upright, 1 and 2 quarter turns, 3 upside down
};

}  // namespace zelto
