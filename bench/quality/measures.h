// What the benchmark measures on the luma of a face, before and after a retouch.
#pragma once

#include <opencv2/core.hpp>

#include "face_geometry.h"
#include "yuv_frame.h"

namespace quality {

// The luma plane of a frame as a picture (no copy).
cv::Mat lumaOf(const glimra_demo::YuvFrame &frame);

// Fine texture: mean distance of each luma value from its 3 x 3 mean, on the mask's pixels.
double texture(const cv::Mat &luma, const cv::Mat &mask);

// Edge strength: mean Sobel gradient magnitude on the pixels of the boxes.
double edges(const cv::Mat &luma, const std::vector<cv::Rect> &boxes);

struct FaceMeasures {
    double textureKept = 0;   // texture after / before on the cheek and forehead patches
    double edgesKept = 0;     // edges after / before in the eye, brow and lip boxes
    double skinShift = 0;     // mean luma after - before on the face skin
    double patchShift = 0;    // the same on each cheek and forehead patch: the largest either way
    double rim = 0;           // mean |after - before| after a 9 x 9 mean along the outline and hairline
    double outsideShare = 0;  // share of luma pixels changed outside the face boxes
    double outsideMoved = 0;  // share of them whose 9 x 9 mean changed by 2 levels or more
};

// Mean |a - b| of two luma pictures on the mask.
double meanAbsoluteDifference(const cv::Mat &a, const cv::Mat &b, const cv::Mat &mask);

FaceMeasures measureFace(const cv::Mat &before, const cv::Mat &after, const FaceGeometry &geometry);

}  // namespace quality
