// A line plot of a few series over the frames, drawn with OpenCV into a picture.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace steady {

struct Series {
    std::string name;
    std::vector<double> values;
    cv::Scalar colour;
};

// One panel of `size` with a title, its y range fitted to the series, and a legend.
cv::Mat plotPanel(const std::string &title, const std::vector<Series> &series, cv::Size size);

}  // namespace steady
