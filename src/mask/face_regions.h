// Face regions of a frame: the host's face rectangles enlarged around the face, with even
// edges, and an orientation code from the roll angle.
#pragma once

#include <cstdint>

#include "zelto_glimra.h"

namespace zelto {

// Enlarges rect within a width x height frame: the side along the face grows by factorB times
// the rectangle's smaller side, the side across it by factorA (swapped for a face on its side).
// Left and top are rounded up to even, right and bottom down to even, all inside the frame.
void expandFaceRect(int32_t width, int32_t height, const FaceRect *rect, FaceRect *out, float factorA,
                    float factorB, float roll);

// 0 upright, 2 a quarter turn (roll about 90), 3 upside down, 1 the other quarter turn.
int32_t orientationOfRoll(int32_t roll);

}  // namespace zelto
