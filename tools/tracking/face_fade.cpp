#include "face_fade.h"

#include <algorithm>
#include <cmath>

namespace glimra_tracking {

namespace {

// The part of the region's smaller side over which the mix rises to the retouched frame.
constexpr double kFeather = 0.15;

void copyRows(const uint8_t *plane, int stride, const cv::Rect &r, std::vector<uint8_t> *out)
{
    out->resize(static_cast<size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y) {
        const uint8_t *row = plane + static_cast<size_t>(r.y + y) * stride + r.x;
        std::copy(row, row + r.width, out->begin() + static_cast<std::ptrdiff_t>(y) * r.width);
    }
}

// How much of the retouch stays at (x, y) of a w x h region: `weight` inside, 1 at the border.
double share(int x, int y, int w, int h, double weight, double feather)
{
    const double edge = std::min(std::min(x + 0.5, w - x - 0.5), std::min(y + 0.5, h - y - 0.5));
    const double inside = std::min(1.0, edge / feather);
    return 1.0 - (1.0 - weight) * inside;
}

// Mixes a kept plane region back. In a chroma plane (`chroma`) every byte pair covers 2 x 2
// luma pixels and both bytes get the share of the pair's top-left luma pixel.
void mixRows(uint8_t *plane, int stride, const cv::Rect &r, const std::vector<uint8_t> &kept, double weight,
             double feather, bool chroma)
{
    const int lumaHeight = chroma ? 2 * r.height : r.height;
    for (int y = 0; y < r.height; ++y) {
        uint8_t *row = plane + static_cast<size_t>(r.y + y) * stride + r.x;
        const uint8_t *before = kept.data() + static_cast<size_t>(y) * r.width;
        for (int x = 0; x < r.width; ++x) {
            const double f = chroma ? share(x & ~1, 2 * y, r.width, lumaHeight, weight, feather)
                                    : share(x, y, r.width, lumaHeight, weight, feather);
            row[x] = static_cast<uint8_t>(std::lround(before[x] + f * (row[x] - before[x])));
        }
    }
}

}  // namespace

cv::Rect retouchRegion(const FaceRect &r, int width, int height)
{
    const int size = std::min(r.right + 1 - r.left, r.bottom + 1 - r.top);
    const int halfHeight = size * 3 / 8, halfWidth = size * 9 / 40;
    const int left = std::max(0, (r.left - halfWidth) & ~1), top = std::max(0, (r.top - halfHeight) & ~1);
    const int right = std::min(width, (r.right + 1 + halfWidth + 1) & ~1);
    const int bottom = std::min(height, (r.bottom + 1 + halfHeight + 1) & ~1);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

void FaceFade::keep(const Image &frame, const glimra_demo::HostFaces &faces, const std::vector<double> &weights)
{
    used_ = 0;
    for (int i = 0; i < faces.count(); ++i) {
        if (weights[static_cast<size_t>(i)] >= 1.0) continue;
        if (regions_.size() <= used_) regions_.emplace_back();
        Region &region = regions_[used_++];
        region.rect = retouchRegion(faces.rects[static_cast<size_t>(i)], frame.width, frame.height);
        region.weight = weights[static_cast<size_t>(i)];
        const cv::Rect &r = region.rect;
        copyRows(frame.data[0], frame.stride[0], r, &region.luma);
        // Chroma rows hold (U, V) or (V, U) pairs at half the luma's resolution.
        copyRows(frame.data[1], frame.stride[1], cv::Rect(r.x, r.y / 2, r.width, r.height / 2), &region.chroma);
    }
}

void FaceFade::mix(Image *frame) const
{
    for (size_t i = 0; i < used_; ++i) {
        const Region &region = regions_[i];
        const cv::Rect &r = region.rect;
        const double feather = std::max(1.0, kFeather * std::min(r.width, r.height));
        mixRows(frame->data[0], frame->stride[0], r, region.luma, region.weight, feather, false);
        mixRows(frame->data[1], frame->stride[1], cv::Rect(r.x, r.y / 2, r.width, r.height / 2), region.chroma,
                region.weight, feather, true);
    }
}

}  // namespace glimra_tracking
