// A camera-style YUV 4:2:0 semi-planar frame (NV21 or NV12) in one buffer, luma then
// chroma, as a camera host hands it to the library, with conversions from and to BGR.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "zelto_glimra.h"

namespace glimra_demo {

class YuvFrame {
public:
    // A frame of even width and height in format kZEImageFormat_NV21 or kZEImageFormat_NV12.
    YuvFrame(int width, int height, int32_t format);
    YuvFrame(const YuvFrame &) = delete;
    YuvFrame &operator=(const YuvFrame &) = delete;

    void fromBgr(const cv::Mat &bgr);
    cv::Mat toBgr() const;
    void copyFrom(const YuvFrame &other);

    Image *image() { return &image_; }
    const uint8_t *luma() const { return pixels_.data(); }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

private:
    std::vector<uint8_t> pixels_;
    Image image_{};
};

// The largest part of a picture with even sides, from its top-left corner (4:2:0 frames
// need even sides).
cv::Mat evenSides(const cv::Mat &bgr);

}  // namespace glimra_demo
