// The under-eye measures of a portrait, from dlib's 68 landmarks: below each eye (the inner
// 80 % of the corners' span, from the lower lid to a third of the way to the nose tip) and a
// band of cheek lower down (from 0.6 to 0.9 of the way), the darkness (cheek mean - region
// mean), and the steepest step of a correction field around the eyes.
#pragma once

#include <opencv2/core.hpp>

#include "outline_mapping.h"

namespace spots {

struct UnderEyeBoxes {
    cv::Rect region[2], cheek[2];
    cv::Rect around;  // both eyes and everything down to the cheek bands
};

UnderEyeBoxes underEyeBoxes(const glimra_demo::Landmarks68 &landmarks);

// Mean over both eyes of cheek mean - region mean.
double darkness(const cv::Mat &luma, const UnderEyeBoxes &boxes);

// Largest |difference| between neighbours (across or down) of after - before inside `box`,
// and its 99.9th percentile.
struct Steepness {
    int largest = 0;
    double p999 = 0;
};
Steepness steepestStep(const cv::Mat &before, const cv::Mat &after, const cv::Rect &box);

}  // namespace spots
