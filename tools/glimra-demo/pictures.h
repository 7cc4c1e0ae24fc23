// The pictures the tool writes beside the retouched result.
#pragma once

#include <opencv2/core/mat.hpp>

#include "host_faces.h"

namespace glimra_demo {

// Before on the left, after on the right, each labelled; `region` (if not empty) is the part
// of both pictures shown, enlarged.
cv::Mat beforeAfter(const cv::Mat &before, const cv::Mat &after, const cv::Rect &region);

// The retouched picture under the library's face mask (blue outside the face, red where the
// retouch acts fully, as a colour scale) with each face's rectangle and its 103 points, each
// part of the outline (jaw, brows, eyes, nose, lips) joined in its order. `region` (if not
// empty) is the part shown, enlarged.
cv::Mat overlayPicture(const cv::Mat &picture, const cv::Mat &faceMask, const HostFaces &faces, const cv::Rect &region);

// The region that the library enlarges the largest face's rectangle to (half as much again
// in height and a little less in width), inside the picture; empty without faces.
cv::Rect largestFaceRegion(const HostFaces &faces, const cv::Size &picture);

}  // namespace glimra_demo
