/*
 * Compares the luma of a face before and after a retouch: texture and edges as ratios, skin
 * brightness as a signed mean, and changes outside the face box as a share and a mean.
 */
#include "measures.h"

#include <opencv2/imgproc.hpp>

namespace quality {

// The picture points into the frame's own memory, so it must not outlive the frame and shows
// whatever is written there later.
cv::Mat lumaOf(const glimra_demo::YuvFrame &frame)
{
    return cv::Mat(frame.height(), frame.width(), CV_8U, const_cast<uint8_t *>(frame.luma()));
}

double texture(const cv::Mat &luma, const cv::Mat &mask)
{
    cv::Mat smooth, diff;
    cv::blur(luma, smooth, cv::Size(3, 3));
    cv::absdiff(luma, smooth, diff);
    return cv::mean(diff, mask)[0];
}

double edges(const cv::Mat &luma, const std::vector<cv::Rect> &boxes)
{
    cv::Mat gx, gy, magnitude;
    cv::Sobel(luma, gx, CV_32F, 1, 0);
    cv::Sobel(luma, gy, CV_32F, 0, 1);
    cv::magnitude(gx, gy, magnitude);
    // One mask for all boxes counts a pixel once even where boxes overlap.
    cv::Mat inBoxes = cv::Mat::zeros(luma.size(), CV_8U);
    for (const cv::Rect &r : boxes) inBoxes(r).setTo(255);
    return cv::mean(magnitude, inBoxes)[0];
}

FaceMeasures measureFace(const cv::Mat &before, const cv::Mat &after, const FaceGeometry &g)
{
    FaceMeasures m;
    m.textureKept = texture(after, g.patchMask) / texture(before, g.patchMask);
    m.edgesKept = edges(after, g.edgeBoxes) / edges(before, g.edgeBoxes);

    cv::Mat difference;
    // Float keeps negative differences, which 8-bit subtraction would clamp to 0.
    cv::subtract(after, before, difference, cv::noArray(), CV_32F);
    m.skinShift = cv::mean(difference, g.skin)[0];

    cv::Mat outside(before.size(), CV_8U, cv::Scalar(255));
    outside(g.faceBox).setTo(0);
    const cv::Mat absolute = cv::abs(difference);
    const double pixels = cv::countNonZero(outside);
    // If the face box fills the picture, both outside measures stay 0.
    if (pixels > 0) {
        cv::Mat changed = (absolute > 0) & outside;
        m.outsideShare = cv::countNonZero(changed) / pixels;
        m.outsideMean = cv::mean(absolute, outside)[0];
    }
    return m;
}

}  // namespace quality
