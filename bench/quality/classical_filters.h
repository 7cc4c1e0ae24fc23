// Two classical skin retouches a host could write instead of ours, under the same feathered
// face-skin mask: a self-guided filter (box filters, per plane) and OpenCV's bilateral
// filter. Both act on the NV21 planes themselves (luma at full size, V and U at half size),
// so that pixels outside the mask keep their bytes; the window grows with the face and the
// strength is the one free parameter.
#pragma once

#include <opencv2/core.hpp>

#include "face_geometry.h"
#include "yuv_frame.h"

namespace quality {

enum class Filter { Guided, Bilateral };

class ClassicalRetouch {
public:
    ClassicalRetouch(Filter filter, const FaceGeometry &geometry);

    // out = in + (filtered - in) * mask on every plane. Strength: the guided filter's
    // sqrt(eps) or the bilateral filter's sigmaColor, in 8-bit levels.
    void run(const glimra_demo::YuvFrame &in, double strength, glimra_demo::YuvFrame *out) const;

    int radius() const { return radius_; }

private:
    void retouchPlane(cv::Mat plane, const cv::Mat &feather, int radius, double strength) const;

    Filter filter_;
    int radius_;
    cv::Rect box_;            // the enlarged face box, even corners
    cv::Mat feather_, featherHalf_;
};

// A self-guided filter of a one-channel picture: q = mean(a) I + mean(b) with a = var / (var
// + eps) and b = (1 - a) mean over (2 radius + 1)^2 windows.
cv::Mat guidedFilter(const cv::Mat &plane, int radius, double eps);

}  // namespace quality
