/*
 * Computes the median and the 95th percentile on a sorted copy for each call, so the recorded
 * times keep their order and more can be added afterwards.
 */
#include "timings.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core/utility.hpp>

namespace glimra_demo {

double Timings::median() const
{
    if (ms_.empty()) return 0;
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Timings::percentile95() const
{
    if (ms_.empty()) return 0;
    std::vector<double> sorted = ms_;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, counted from 1: 30 times give ceil(28.5) = 29, so the value at index 28.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
    return sorted[std::max<size_t>(rank, 1) - 1];
}

std::string Timings::text() const { return cv::format("median %.2f ms, p95 %.2f ms", median(), percentile95()); }

}  // namespace glimra_demo
