/*
 * Takes deviations over time from running sums of the luma and of its square, so that no frame has
 * to be kept: add grows the sums, and meanOn and swing read them between or after frames.
 */
#include "temporal_deviation.h"

#include <algorithm>
#include <cmath>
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
    if (!swingMask_.empty()) {
        const double mean = cv::mean(luma, swingMask_)[0];
        meanSum_ += mean;
        meanSquares_ += mean * mean;
    }
    ++frames_;
}

double TemporalDeviation::swing() const
{
    if (frames_ == 0) return std::numeric_limits<double>::quiet_NaN();
    const double mean = meanSum_ / frames_;
    return std::sqrt(std::max(meanSquares_ / frames_ - mean * mean, 0.0));
}

double TemporalDeviation::meanOn(const cv::Mat &mask) const
{
    if (frames_ == 0) return std::numeric_limits<double>::quiet_NaN();
    const cv::Mat mean = sum_ / frames_;
    // Rounding can bring a steady pixel's variance just below 0, and the square root would turn
    // that into NaN. Lumas 10 and 14 give 148 - 144 = 4, a deviation of 2.
    cv::Mat variance = cv::max(squares_ / frames_ - mean.mul(mean), 0.0), deviation;
    cv::sqrt(variance, deviation);
    return cv::mean(deviation, mask)[0];
}

}  // namespace quality
