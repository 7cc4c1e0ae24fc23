// Per pixel the deviation of the luma over a run of frames, averaged on a mask: the temporal
// noise that the quality and steadiness benchmarks compare.
#pragma once

#include <opencv2/core.hpp>

namespace quality {

class TemporalDeviation {
public:
    void add(const cv::Mat &luma);
    // Mean over the mask of each pixel's deviation over time; NaN before the first frame.
    double meanOn(const cv::Mat &mask) const;

private:
    cv::Mat sum_, squares_;  // per pixel, of the luma and of its square
    int frames_ = 0;
};

}  // namespace quality
