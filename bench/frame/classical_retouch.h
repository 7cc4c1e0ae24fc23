// The classical retouch that a user might pick instead of ours, with OpenCV on the same
// NV21 frame: each face crop in BGR gets a bilateral filter and a whitening curve, blended
// back under a soft skin-colour mask, and returns to the frame as NV21. Its strength is
// chosen to match the default network: a window of about 9 / 256 of the face width (the
// network's 9 × 9 box at 256 × 256) and a colour spread of 20 levels (its eps of 0.06 is
// about 15 levels), so skin texture goes and strong edges stay.
#pragma once

#include <opencv2/core.hpp>

#include "frame/portrait_frame.h"

namespace zelto::bench {

class ClassicalRetouch {
public:
    // Copies src into dst, then retouches every face of the frame inside dst.
    void process(const PortraitFrame &frame, const Image &src, Image *dst);

private:
    void retouchFace(const FaceRect &rect, Image *dst);

    cv::Mat nv21_, bgr_, smooth_, ycrcb_, mask_, mask3_, diff_, weighted_, out_, i420_, curve_;
};

}  // namespace zelto::bench
