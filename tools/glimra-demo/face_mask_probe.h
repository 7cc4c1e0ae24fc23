// The library's own face mask for a set of faces, for the overlay picture. The public
// interface does not hand masks out, so the tool runs the library's mask module (linked from
// the same objects as the shared library) on the same frame size and outline: what it
// returns is the 1/8-scale face mask spread over the frame, and inside each face region the
// cut of it that the retouch of that face is limited by.
#pragma once

#include <opencv2/core/mat.hpp>

#include "host_faces.h"

namespace glimra_demo {

// The warped face mask of `faces` in a frame of width x height, scaled to the frame's size
// (255 inside the face); an empty picture when the mask module gives none.
cv::Mat libraryFaceMask(int width, int height, bool bindiProtect, HostFaces *faces);

}  // namespace glimra_demo
