// The host's outline landmarks of one face, in frame pixels, as the mask module received them
// for the current frame.
#pragma once

#include <cstdint>

namespace zelto {

constexpr int32_t kFacePointCount = 103;

struct FacePoints {
    int32_t x[kFacePointCount] = {};
    int32_t y[kFacePointCount] = {};
};

}  // namespace zelto
