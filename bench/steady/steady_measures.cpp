#include "steady_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace steady {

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
    cv::Mat variance = cv::max(squares_ / frames_ - mean.mul(mean), 0.0), spread;
    cv::sqrt(variance, spread);
    return cv::mean(spread, mask)[0];
}

double deviation(const std::vector<double> &values)
{
    if (values.size() < 2) return 0;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(values.size()));
}

void Flicker::add(double inputChange, double outputChange)
{
    ++pairs;
    const double e = outputChange - inputChange;
    excess.push_back(e);
    if (e > 0) ++worse;
    worstExcess = std::max(worstExcess, e);
}

int Flicker::worseBy(double levels) const
{
    return static_cast<int>(std::count_if(excess.begin(), excess.end(), [levels](double e) { return e > levels; }));
}

double meanChange(const cv::Mat &now, const cv::Mat &before, const cv::Rect &box)
{
    cv::Mat difference;
    cv::absdiff(now(box), before(box), difference);
    return cv::mean(difference)[0];
}

}  // namespace steady
