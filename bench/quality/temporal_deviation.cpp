/*
 * Keeps running per-pixel sums of the luma and of its square, so a run of any length needs just
 * two matrices and the deviation can be derived at any point.
 */
#include "temporal_deviation.h"

#include <limits>

#include <opencv2/imgproc.hpp>

namespace quality {

void TemporalDeviation::add(const cv::Mat &luma)
{
    if (sum_.empty()) {
        sum_ = cv::Mat::zeros(luma.size(), CV_64F);
        squares_ = cv::Mat::zeros(luma.size(), CV_64F);
    }
    cv::accumulate(luma, sum_);
    cv::accumulateSquare(luma, squares_);
    ++frames_;
}

double TemporalDeviation::meanOn(const cv::Mat &mask) const
{
    if (frames_ == 0) return std::numeric_limits<double>::quiet_NaN();
    const cv::Mat mean = sum_ / frames_;
    // Rounding can push the variance of a constant pixel slightly below zero; the clamp keeps the
    // square root from turning it into NaN.
    cv::Mat variance = cv::max(squares_ / frames_ - mean.mul(mean), 0.0), deviation;
    cv::sqrt(variance, deviation);
    return cv::mean(deviation, mask)[0];
}

}  // namespace quality
