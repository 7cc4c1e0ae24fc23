/*
 * Reduces frame-by-frame figures to measures of steadiness: the spread of a series, and how far an
 * output's change exceeds the input's.
 */
#include "steady_measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace steady {

double deviation(const std::vector<double> &values)
{
    // Fewer than two values have no spread. Otherwise the sum is divided by the full count: 118
    // and 122 give 2.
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
    // Starts at 0, so it stays 0 when no output changed more than its input.
    worstExcess = std::max(worstExcess, e);
}

int Flicker::worseBy(double levels) const
{
    return static_cast<int>(std::count_if(excess.begin(), excess.end(), [levels](double e) { return e > levels; }));
}

// The box must lie inside both pictures.
double meanChange(const cv::Mat &now, const cv::Mat &before, const cv::Rect &box)
{
    cv::Mat difference;
    cv::absdiff(now(box), before(box), difference);
    return cv::mean(difference)[0];
}

}  // namespace steady
