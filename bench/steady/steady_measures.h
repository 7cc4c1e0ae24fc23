// The measures of steadiness over a run of frames, each kept per retouch, beside the temporal
// noise of quality::TemporalDeviation: the swing of the face's mean luma per frame, and the
// change of the face between consecutive frames.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace steady {

// The deviation of a series over its mean.
double deviation(const std::vector<double> &values);

// Consecutive-frame flicker: per pair of frames, the mean |luma now - luma before| in the
// face box of the input, ours beside the input's.
struct Flicker {
    int pairs = 0;
    int worse = 0;            // pairs whose output changed more than the input did
    double worstExcess = 0;   // the largest output change - input change, in levels
    std::vector<double> excess;
    void add(double inputChange, double outputChange);
    int worseBy(double levels) const;  // pairs whose output changed more by over `levels`
};

double meanChange(const cv::Mat &now, const cv::Mat &before, const cv::Rect &box);

}  // namespace steady
