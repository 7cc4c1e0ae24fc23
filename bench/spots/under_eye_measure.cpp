/*
 * Derives rectangles below the eyes and on the cheeks from face landmarks, and measures brightness
 * and correction steps within rectangles. The darkness measure takes its boxes unclipped, so they
 * must lie inside the luma picture, while the step measure clips its own.
 */
#include "under_eye_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace spots {

UnderEyeBoxes underEyeBoxes(const glimra_demo::Landmarks68 &lm)
{
    UnderEyeBoxes b;
    const int eyes[2][4] = {{36, 39, 40, 41}, {42, 45, 46, 47}};  // corners, lower lid
    const float noseY = static_cast<float>(lm[30].y);
    for (int e = 0; e < 2; ++e) {
        const float x0 = static_cast<float>(std::min(lm[eyes[e][0]].x, lm[eyes[e][1]].x));
        const float x1 = static_cast<float>(std::max(lm[eyes[e][0]].x, lm[eyes[e][1]].x));
        const float lid = static_cast<float>(std::max(lm[eyes[e][2]].y, lm[eyes[e][3]].y));
        const float depth = noseY - lid, inset = 0.1f * (x1 - x0);
        const int left = cvRound(x0 + inset), width = std::max(1, cvRound(x1 - x0 - 2 * inset));
        // The height gives back what the top was lowered by, so the bottom stays a third of the
        // way down. With corners at 100 and 140, lid 200 and nose 260, the region spans rows 202
        // to 220 and the cheek band 236 to 254.
        b.region[e] = cv::Rect(left, cvRound(lid + 0.05f * (x1 - x0)), width, std::max(1, cvRound(depth / 3 - 0.05f * (x1 - x0))));
        b.cheek[e] = cv::Rect(left, cvRound(lid + 0.6f * depth), width, std::max(1, cvRound(0.3f * depth)));
    }
    const int top = std::min(lm[37].y, lm[43].y) - 4;
    const int left = std::min(lm[36].x, lm[42].x) - 20, right = std::max(lm[39].x, lm[45].x) + 20;
    b.around = cv::Rect(left, top, right - left, b.cheek[0].br().y - top + 10);
    return b;
}

double darkness(const cv::Mat &luma, const UnderEyeBoxes &b)
{
    double sum = 0;
    for (int e = 0; e < 2; ++e) sum += cv::mean(luma(b.cheek[e]))[0] - cv::mean(luma(b.region[e]))[0];
    return sum / 2;
}

Steepness steepestStep(const cv::Mat &before, const cv::Mat &after, const cv::Rect &box)
{
    // Starts at row and column 1 because the left and upper neighbours are read.
    const cv::Rect r = box & cv::Rect(1, 1, before.cols - 1, before.rows - 1);
    std::vector<int> steps;
    Steepness s;
    for (int y = r.y; y < r.br().y; ++y) {
        for (int x = r.x; x < r.br().x; ++x) {
            // Differencing the correction cancels the picture's own edges: 100, 140 becoming 110,
            // 150 is a step of 0.
            const int c = after.at<uint8_t>(y, x) - before.at<uint8_t>(y, x);
            const int left = after.at<uint8_t>(y, x - 1) - before.at<uint8_t>(y, x - 1);
            const int up = after.at<uint8_t>(y - 1, x) - before.at<uint8_t>(y - 1, x);
            const int step = std::max(std::abs(c - left), std::abs(c - up));
            steps.push_back(step);
            s.largest = std::max(s.largest, step);
        }
    }
    if (!steps.empty()) {
        // Integer division keeps the index below the size; 2000 steps give 1998, leaving one step
        // ranked above it.
        const size_t at = steps.size() * 999 / 1000;
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(at), steps.end());
        s.p999 = steps[at];
    }
    return s;
}

}  // namespace spots
