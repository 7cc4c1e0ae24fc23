// Per pixel the deviation of the luma over a run of frames, averaged on a mask: the temporal
// noise that the quality and steadiness benchmarks compare; and the deviation of the mask's
// mean luma over the frames, the swing of its brightness.
#pragma once

#include <opencv2/core.hpp>

namespace quality {

class TemporalDeviation {
public:
    // swingMask: where the brightness swing is taken (none: no swing).
    explicit TemporalDeviation(cv::Mat swingMask = cv::Mat()) : swingMask_(swingMask) {}

    void add(const cv::Mat &luma);
    // Mean over the mask of each pixel's deviation over time; NaN before the first frame.
    double meanOn(const cv::Mat &mask) const;
    // Deviation over time of the mean luma on the swing mask; NaN before the first frame.
    double swing() const;

private:
    cv::Mat sum_, squares_;  // per pixel, of the luma and of its square
    cv::Mat swingMask_;
    double meanSum_ = 0, meanSquares_ = 0;
    int frames_ = 0;
};

}  // namespace quality
