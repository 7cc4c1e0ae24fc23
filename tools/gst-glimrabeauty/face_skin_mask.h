// The skin of the tracked faces as a grey mask at 1/8 of the frame's sides (255 inside), which
// the element hands the library as the host's body mask, so that the colour tables of its
// "skin" region act there only: inside each face's jaw line and brows, without the eyes and
// the mouth, from the 68 landmarks.
#pragma once

#include <vector>

#include <opencv2/core/mat.hpp>

#include "face_tracker.h"
#include "zelto_glimra.h"

namespace glimra_element {

class FaceSkinMask {
public:
    // Draws the faces of a width x height frame. The buffer is made once per frame size.
    void build(const std::vector<const glimra_tracking::Track *> &faces, int width, int height);
    // The mask as the library takes it (format 9, one plane); valid until the next build().
    Image image();

private:
    cv::Mat mask_;
};

}  // namespace glimra_element
