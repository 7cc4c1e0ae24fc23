/*
 * Finds faces on a picture shrunk to a set width, to save time, and returns their boxes in the
 * coordinates of the full picture, while landmarks are fitted at full size.
 */
#include "dlib_face_source.h"

#include <opencv2/imgproc.hpp>

namespace glimra_tracking {

std::vector<cv::Rect2f> DlibFaceSource::detect(const cv::Mat &grey)
{
    const bool shrink = detectWidth_ > 0 && grey.cols > detectWidth_;
    // With detectWidth_ 320, a 1280 x 720 picture is searched at 320 x 180, and a box at x 50
    // returns as x 200.
    const float scale = shrink ? static_cast<float>(grey.cols) / static_cast<float>(detectWidth_) : 1.0f;
    if (shrink) {
        cv::resize(grey, small_, cv::Size(detectWidth_, cvRound(grey.rows / scale)), 0, 0, cv::INTER_AREA);
    }
    std::vector<cv::Rect2f> boxes;
    for (const cv::Rect &box : glimra_demo::chooseFaces(finder_.detect(shrink ? small_ : grey, minScore_), 8)) {
        boxes.emplace_back(static_cast<float>(box.x) * scale, static_cast<float>(box.y) * scale,
                           static_cast<float>(box.width) * scale, static_cast<float>(box.height) * scale);
    }
    return boxes;
}

Landmarks68 DlibFaceSource::fit(const cv::Mat &grey, const cv::Rect2f &box) { return finder_.fit(grey, box); }

}  // namespace glimra_tracking
