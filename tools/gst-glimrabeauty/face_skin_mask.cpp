/*
 * Rasterises every tracked face into one reused grey buffer. Landmarks are scaled to an eighth,
 * each outline is filled with 255, and the eyes and mouth are then cut back to 0. image() only
 * wraps that buffer, so build() has to have run for the current frame first.
 */
#include "face_skin_mask.h"

#include <opencv2/imgproc.hpp>

#include "mat_image.h"

namespace glimra_element {
namespace {

constexpr float kScale = 1.0f / 8;

// The landmarks first to last (dlib's 68-point order), at the mask's scale.
std::vector<cv::Point> pointsOf(const glimra_tracking::Landmarks68 &landmarks, int first, int last)
{
    std::vector<cv::Point> points;
    const int step = first <= last ? 1 : -1;
    // The walk includes both ends and runs either way: 26 to 17 steps by -1 and stops on reaching
    // 16.
    for (int i = first; i != last + step; i += step) {
        points.emplace_back(cvRound(landmarks[static_cast<size_t>(i)].x * kScale),
                            cvRound(landmarks[static_cast<size_t>(i)].y * kScale));
    }
    return points;
}

}  // namespace

void FaceSkinMask::build(const std::vector<const glimra_tracking::Track *> &faces, int width, int height)
{
    // Sides round up, so 1080 rows give 135 and 1082 give 136.
    mask_.create((height + 7) / 8, (width + 7) / 8, CV_8UC1);
    mask_.setTo(0);
    for (const glimra_tracking::Track *face : faces) {
        // The jaw from ear to ear (0-16), then the brows back (26-17).
        std::vector<cv::Point> outline = pointsOf(face->points, 0, 16);
        const std::vector<cv::Point> brows = pointsOf(face->points, 26, 17);
        outline.insert(outline.end(), brows.begin(), brows.end());
        const std::vector<std::vector<cv::Point>> holes = {pointsOf(face->points, 36, 41), pointsOf(face->points, 42, 47),
                                                           pointsOf(face->points, 48, 59)};
        cv::fillPoly(mask_, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
        cv::fillPoly(mask_, holes, cv::Scalar(0));
    }
}

Image FaceSkinMask::image() { return glimra_demo::imageOnMat(mask_, kZEImageFormat_GRAY); }

}  // namespace glimra_element
