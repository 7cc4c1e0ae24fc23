/*
 * Keeps a camera-style frame in one buffer and converts it from and to BGR through OpenCV. The
 * Image given to the library holds pointers into that buffer, so both must live together and the
 * buffer must keep its size.
 */
#include "yuv_frame.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace glimra_demo {

YuvFrame::YuvFrame(int width, int height, int32_t format)
    : pixels_(static_cast<size_t>(width) * height * 3 / 2)
{
    image_.format = format;
    image_.width = width;
    image_.height = height;
    image_.data[0] = pixels_.data();
    // A 640 x 480 frame has 307200 luma bytes, then 153600 of chroma. A chroma row holds width / 2
    // pairs, so its stride equals the luma stride.
    image_.data[1] = pixels_.data() + static_cast<size_t>(width) * height;
    image_.stride[0] = image_.stride[1] = width;
}

void YuvFrame::fromBgr(const cv::Mat &bgr)
{
    // OpenCV gives I420 (a U plane, then a V plane); the camera frame interleaves them.
    cv::Mat i420;
    // The picture must have the frame's size, as the copies below count bytes by the frame's
    // sides.
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const size_t lumaSize = static_cast<size_t>(width()) * height(), quarter = lumaSize / 4;
    std::copy(i420.data, i420.data + lumaSize, pixels_.begin());
    const uint8_t *u = i420.data + lumaSize, *v = u + quarter;
    const bool vFirst = image_.format == kZEImageFormat_NV21;
    uint8_t *chroma = image_.data[1];
    for (size_t i = 0; i < quarter; ++i) {
        chroma[2 * i] = vFirst ? v[i] : u[i];
        chroma[2 * i + 1] = vFirst ? u[i] : v[i];
    }
}

cv::Mat YuvFrame::toBgr() const
{
    const cv::Mat yuv(height() * 3 / 2, width(), CV_8UC1, const_cast<uint8_t *>(pixels_.data()));
    cv::Mat bgr;
    cv::cvtColor(yuv, bgr, image_.format == kZEImageFormat_NV21 ? cv::COLOR_YUV2BGR_NV21 : cv::COLOR_YUV2BGR_NV12);
    return bgr;
}

void YuvFrame::copyFrom(const YuvFrame &other)
{
    // Only the bytes both frames have are copied; this frame keeps its own format and sides.
    std::copy(other.pixels_.begin(), other.pixels_.begin() + static_cast<long>(std::min(pixels_.size(), other.pixels_.size())),
              pixels_.begin());
}

// The result shares its pixels with the input; 641 x 481 becomes 640 x 480.
cv::Mat evenSides(const cv::Mat &bgr) { return bgr(cv::Rect(0, 0, bgr.cols & ~1, bgr.rows & ~1)); }

}  // namespace glimra_demo
