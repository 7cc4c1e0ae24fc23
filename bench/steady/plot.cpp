/*
 * Draws one panel in two passes over the series: the first finds the common value range and the
 * longest length, the second draws the lines on that shared scale. Series of different lengths
 * start together at the left edge.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace steady {

cv::Mat plotPanel(const std::string &title, const std::vector<Series> &series, cv::Size size)
{
    cv::Mat panel(size, CV_8UC3, cv::Scalar(255, 255, 255));
    double low = 1e9, high = -1e9;
    size_t frames = 1;
    for (const Series &s : series) {
        for (double v : s.values) low = std::min(low, v), high = std::max(high, v);
        frames = std::max(frames, s.values.size());
    }
    // Widens a nearly flat range, which avoids dividing by zero and keeps tiny changes from
    // filling the panel: a constant 120 is drawn on 119.5 to 120.5.
    if (high - low < 1) low -= 0.5, high += 0.5;
    const int left = 70, right = 20, top = 40, bottom = 40;
    const cv::Rect area(left, top, size.width - left - right, size.height - top - bottom);
    cv::rectangle(panel, area, cv::Scalar(0, 0, 0));
    // Maps a sample to pixels, with y flipped because rows grow downwards. In a 360-high panel
    // with range 100 to 110, the value 105 lands at 40 + 280 / 2 = 180.
    const auto at = [&](size_t i, double v) {
        return cv::Point(area.x + static_cast<int>(std::lround(area.width * static_cast<double>(i) / std::max<size_t>(frames - 1, 1))),
                         area.y + static_cast<int>(std::lround(area.height * (high - v) / (high - low))));
    };
    for (int k = 0; k <= 4; ++k) {
        const double v = low + (high - low) * k / 4;
        cv::putText(panel, cv::format("%.1f", v), cv::Point(5, at(0, v).y + 5), cv::FONT_HERSHEY_SIMPLEX, 0.45,
                    cv::Scalar(0, 0, 0));
    }
    cv::putText(panel, title, cv::Point(left, 25), cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0, 0, 0), 1);
    cv::putText(panel, "frame", cv::Point(area.x + area.width / 2, size.height - 12), cv::FONT_HERSHEY_SIMPLEX, 0.45,
                cv::Scalar(0, 0, 0));
    int legend = top + 18;
    for (const Series &s : series) {
        // Each segment joins a sample to the one before, so a series with fewer than two values
        // gets only its legend entry.
        for (size_t i = 1; i < s.values.size(); ++i) {
            cv::line(panel, at(i - 1, s.values[i - 1]), at(i, s.values[i]), s.colour, 1, cv::LINE_AA);
        }
        cv::putText(panel, s.name, cv::Point(area.x + area.width - 260, legend), cv::FONT_HERSHEY_SIMPLEX, 0.45, s.colour, 1);
        legend += 18;
    }
    return panel;
}

}  // namespace steady
