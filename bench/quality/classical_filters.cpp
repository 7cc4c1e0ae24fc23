/*
 * Smooths the face box of a YUV frame with a guided or a bilateral filter and blends the result in
 * through a feather mask. The constructor fixes radius, box and masks for one face; run then
 * copies the input and retouches luma in place and chroma at half size.
 */
#include "classical_filters.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace quality {

namespace {

// The window radius: a tenth of the eye distance (2 pixels on a face 20 pixels between the
// eyes, 10 on one of 100).
int radiusFor(const FaceGeometry &g) { return std::max(1, cvRound(0.1 * g.eyeDistance)); }

// Even edges make the half-size chroma box match exactly. With x = 5 and width 10, the box starts
// at 4 and keeps width 10, so the last column is dropped.
cv::Rect evenBox(const cv::Rect &r)
{
    const int left = r.x & ~1, top = r.y & ~1;
    return cv::Rect(left, top, (r.x + r.width - left) & ~1, (r.y + r.height - top) & ~1);
}

cv::Mat boxMean(const cv::Mat &x, int radius)
{
    cv::Mat mean;
    cv::boxFilter(x, mean, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    return mean;
}

}  // namespace

// The plane guides itself: with eps 100, a variance of 900 gives a = 0.9 and keeps the edge, while
// a flat area gives 0 and becomes its mean.
cv::Mat guidedFilter(const cv::Mat &plane, int radius, double eps)
{
    cv::Mat x;
    plane.convertTo(x, CV_32F);
    const cv::Mat mean = boxMean(x, radius);
    const cv::Mat variance = boxMean(x.mul(x), radius) - mean.mul(mean);
    const cv::Mat a = variance / (variance + eps);
    const cv::Mat b = mean - a.mul(mean);
    return boxMean(a, radius).mul(x) + boxMean(b, radius);
}

ClassicalRetouch::ClassicalRetouch(Filter filter, const FaceGeometry &g)
    : filter_(filter), radius_(radiusFor(g)), box_(evenBox(g.faceBox))
{
    feather_ = g.feather(box_).clone();
    cv::resize(feather_, featherHalf_, cv::Size(box_.width / 2, box_.height / 2), 0, 0, cv::INTER_AREA);
}

// plane is a header sharing the caller's pixels; the final convertTo keeps its size and type, so
// the result lands there.
void ClassicalRetouch::retouchPlane(cv::Mat plane, const cv::Mat &feather, int radius, double strength) const
{
    cv::Mat filtered;
    if (filter_ == Filter::Guided) {
        filtered = guidedFilter(plane, radius, strength * strength);
    } else {
        cv::bilateralFilter(plane, filtered, 2 * radius + 1, strength, radius, cv::BORDER_REFLECT);
        filtered.convertTo(filtered, CV_32F);
    }
    cv::Mat original;
    plane.convertTo(original, CV_32F);
    const cv::Mat blended = original + (filtered - original).mul(feather);
    blended.convertTo(plane, CV_8U);  // rounds to nearest and saturates
}

void ClassicalRetouch::run(const glimra_demo::YuvFrame &in, double strength, glimra_demo::YuvFrame *out) const
{
    out->copyFrom(in);
    Image *image = out->image();
    const cv::Mat luma(image->height, image->width, CV_8U, image->data[0], static_cast<size_t>(image->stride[0]));
    retouchPlane(luma(box_), feather_, radius_, strength);

    const cv::Mat chroma(image->height / 2, image->width / 2, CV_8UC2, image->data[1], static_cast<size_t>(image->stride[1]));
    const cv::Rect half(box_.x / 2, box_.y / 2, box_.width / 2, box_.height / 2);
    cv::Mat planes[2];
    // split copies the pixels, so the planes must be merged and copied back.
    cv::split(chroma(half), planes);
    for (cv::Mat &plane : planes) retouchPlane(plane, featherHalf_, std::max(1, radius_ / 2), strength);
    cv::Mat merged;
    cv::merge(planes, 2, merged);
    merged.copyTo(chroma(half));
}

}  // namespace quality
