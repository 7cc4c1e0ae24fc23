#include "frame/classical_retouch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace zelto::bench {

namespace {

constexpr double kColourSigma = 20.0;
constexpr double kWhitenBeta = 2.0;  // curve log(1 + (β − 1)v) / log β on 0..1

cv::Mat whiteningCurve()
{
    cv::Mat curve(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
        const double x = v / 255.0;
        curve.at<uint8_t>(v) = cv::saturate_cast<uint8_t>(255.0 * std::log1p((kWhitenBeta - 1.0) * x) / std::log(kWhitenBeta));
    }
    return curve;
}

}  // namespace

void ClassicalRetouch::process(const PortraitFrame &frame, const Image &src, Image *dst)
{
    std::memcpy(dst->data[0], src.data[0], size_t(src.stride[0]) * src.height);
    std::memcpy(dst->data[1], src.data[1], size_t(src.stride[1]) * src.height / 2);
    if (curve_.empty()) {
        curve_ = whiteningCurve();
    }
    for (const FaceRect &rect : frame.rects) {
        retouchFace(rect, dst);
    }
}

void ClassicalRetouch::retouchFace(const FaceRect &rect, Image *dst)
{
    // The region the library retouches for an upright face: the host's rectangle grown by
    // 0.45 of its smaller side across and 0.75 of it up and down, half on either side;
    // then even edges inside the frame, as 4:2:0 needs.
    const int size = std::min(rect.right + 1 - rect.left, rect.bottom + 1 - rect.top);
    const int across = int(size * 0.45) / 2, upDown = int(size * 0.75) / 2;
    const int left = std::max(0, rect.left - across) & ~1, top = std::max(0, rect.top - upDown) & ~1;
    const int right = std::min(dst->width, rect.right + 1 + across);
    const int bottom = std::min(dst->height, rect.bottom + 1 + upDown);
    const int w = (right - left) & ~1, h = (bottom - top) & ~1;
    if (w < 16 || h < 16) return;

    // The crop as a contiguous NV21 picture, then BGR.
    nv21_.create(h * 3 / 2, w, CV_8U);
    for (int y = 0; y < h; ++y) {
        std::memcpy(nv21_.ptr(y), dst->data[0] + size_t(top + y) * dst->stride[0] + left, w);
    }
    for (int y = 0; y < h / 2; ++y) {
        std::memcpy(nv21_.ptr(h + y), dst->data[1] + size_t(top / 2 + y) * dst->stride[1] + left, w);
    }
    cv::cvtColor(nv21_, bgr_, cv::COLOR_YUV2BGR_NV21);

    // Smoothed and whitened skin.
    const int diameter = std::max(5, (size * 9 / 256) | 1);
    cv::bilateralFilter(bgr_, smooth_, diameter, kColourSigma, diameter / 2.0);
    cv::LUT(smooth_, curve_, smooth_);

    // Soft skin-colour mask: the usual Cr/Cb box, edges blurred over twice the filter window.
    cv::cvtColor(bgr_, ycrcb_, cv::COLOR_BGR2YCrCb);
    cv::inRange(ycrcb_, cv::Scalar(0, 133, 77), cv::Scalar(255, 173, 127), mask_);
    // Nothing at the crop's edges, so that the blurred mask fades out before them.
    const int edge = std::min({diameter, w / 4, h / 4});
    mask_.rowRange(0, edge).setTo(0);
    mask_.rowRange(h - edge, h).setTo(0);
    mask_.colRange(0, edge).setTo(0);
    mask_.colRange(w - edge, w).setTo(0);
    cv::GaussianBlur(mask_, mask_, cv::Size(2 * diameter + 1, 2 * diameter + 1), 0);
    cv::cvtColor(mask_, mask3_, cv::COLOR_GRAY2BGR);

    // out = original + (smooth − original) · mask / 255
    cv::subtract(smooth_, bgr_, diff_, cv::noArray(), CV_16S);
    cv::multiply(diff_, mask3_, weighted_, 1.0 / 255.0, CV_16S);
    cv::add(bgr_, weighted_, out_, cv::noArray(), CV_8U);

    // Back to NV21 in the frame: OpenCV gives I420 (Y, U plane, V plane).
    cv::cvtColor(out_, i420_, cv::COLOR_BGR2YUV_I420);
    for (int y = 0; y < h; ++y) {
        std::memcpy(dst->data[0] + size_t(top + y) * dst->stride[0] + left, i420_.ptr(y), w);
    }
    const uint8_t *u = i420_.ptr(h);
    const uint8_t *v = u + size_t(w / 2) * (h / 2);
    for (int y = 0; y < h / 2; ++y) {
        uint8_t *row = dst->data[1] + size_t(top / 2 + y) * dst->stride[1] + left;
        for (int x = 0; x < w / 2; ++x) {
            row[2 * x] = v[y * (w / 2) + x];
            row[2 * x + 1] = u[y * (w / 2) + x];
        }
    }
}

}  // namespace zelto::bench
