/*
 * Compares the luma of a face before and after a retouch and reduces it to a few figures. The
 * helpers each average a per-pixel quantity under a mask; measureFace divides after by before for
 * texture and edges, and averages the signed difference for brightness.
 */
#include "measures.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quality {

cv::Mat lumaOf(const glimra_demo::YuvFrame &frame)
{
    // The picture borrows the frame's memory, so it must not outlive the frame, and writing to it
    // would change the frame.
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
    // One mask for all boxes, so that pixels where boxes overlap count once.
    cv::Mat inBoxes = cv::Mat::zeros(luma.size(), CV_8U);
    for (const cv::Rect &r : boxes) inBoxes(r).setTo(255);
    return cv::mean(magnitude, inBoxes)[0];
}

double meanAbsoluteDifference(const cv::Mat &a, const cv::Mat &b, const cv::Mat &mask)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return cv::mean(difference, mask)[0];
}

FaceMeasures measureFace(const cv::Mat &before, const cv::Mat &after, const FaceGeometry &g)
{
    FaceMeasures m;
    m.textureKept = texture(after, g.patchMask) / texture(before, g.patchMask);
    m.edgesKept = edges(after, g.edgeBoxes) / edges(before, g.edgeBoxes);

    cv::Mat difference;
    // Signed floats, because 8-bit subtraction would clip darkening to 0: 100 to 97 must give -3.
    cv::subtract(after, before, difference, cv::noArray(), CV_32F);
    m.skinShift = cv::mean(difference, g.skin)[0];
    for (const cv::Rect &r : g.patches) {
        const double shift = cv::mean(difference(r), g.skin(r))[0];
        // Keeps the sign of the largest shift: +0.4, -0.9 and +0.2 give -0.9.
        if (std::abs(shift) > std::abs(m.patchShift)) m.patchShift = shift;
    }
    // A change of the local brightness, which the eye sees, rather than of the fine texture.
    cv::Mat local;
    cv::blur(difference, local, cv::Size(9, 9));
    const cv::Mat moved = cv::abs(local);
    m.rim = cv::mean(moved, g.rimBand)[0];

    const double pixels = cv::countNonZero(g.outside);
    // With no pixel outside, both shares stay 0.
    if (pixels > 0) {
        m.outsideShare = cv::countNonZero((difference != 0) & g.outside) / pixels;
        m.outsideMoved = cv::countNonZero((moved >= 2) & g.outside) / pixels;
    }
    return m;
}

}  // namespace quality
