#include "aiskin/face_corrections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zelto {
namespace {

constexpr int32_t kMinFaceSide = 64;
// Above the brows the skin reaches up by about this share of the face's width (the forehead).
constexpr float kForehead = 0.35f;

// The part of the face region that holds skin: the box of the jaw contour, the brows and the
// brows moved up (away from the nose tip, whatever the face's roll) by the forehead; left and
// top even, sides multiples of 8 (0 when nothing is left).
FaceRect skinBox(const FacePoints &p, const FaceRect &region)
{
    // In float: the host's points may be any int32, whose differences and sums overflow.
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    const float ax = f(p.x[57]) - f(p.x[39]), ay = f(p.y[57]) - f(p.y[39]);
    float ux = ay, uy = -ax;  // perpendicular to the eyes' line
    const float toNoseX = f(p.x[102]) - 0.5f * (f(p.x[39]) + f(p.x[57]));
    const float toNoseY = f(p.y[102]) - 0.5f * (f(p.y[39]) + f(p.y[57]));
    if (ux * toNoseX + uy * toNoseY > 0) {
        ux = -ux;
        uy = -uy;
    }
    const float length = std::sqrt(ux * ux + uy * uy);
    const float jawX = f(p.x[18]) - f(p.x[0]), jawY = f(p.y[18]) - f(p.y[0]);
    const float lift = length > 0 ? kForehead * std::sqrt(jawX * jawX + jawY * jawY) / length : 0.0f;
    // A brow point moved up by whole pixels, held to the int32 range.
    const auto lifted = [](int32_t v, float by) {
        const double moved = static_cast<double>(v) + std::trunc(static_cast<double>(by));
        return static_cast<int32_t>(std::clamp(moved, double{INT32_MIN}, double{INT32_MAX}));
    };
    int32_t x0 = p.x[0], x1 = p.x[0], y0 = p.y[0], y1 = p.y[0];
    auto take = [&](int32_t x, int32_t y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (int32_t i = 0; i <= 38; ++i) {  // jaw 0-18, brows 19-38
        take(p.x[i], p.y[i]);
        if (i >= 19) take(lifted(p.x[i], ux * lift), lifted(p.y[i], uy * lift));
    }
    const int32_t left = std::max(region.left, x0) & ~1, top = std::max(region.top, y0) & ~1;
    const int32_t right = std::min(region.right, x1), bottom = std::min(region.bottom, y1);
    return {left, top, left + std::max(0, (right - left) / 8 * 8), top + std::max(0, (bottom - top) / 8 * 8)};
}

}  // namespace

void FaceCorrections::init(int32_t frameWidth, int32_t frameHeight)
{
    mFrameWidth = frameWidth;
    mFrameHeight = frameHeight;
    mBounds = gridBoundsFor(frameWidth, frameHeight);
}

void FaceCorrections::release() { *this = FaceCorrections(); }

void FaceCorrections::process(Image *frame, const FaceRoi &roi, MaskSource *masks, int32_t despotLevel,
                              int32_t underEyeLevel)
{
    const int32_t despot = std::clamp(despotLevel, 0, 100), underEye = std::clamp(underEyeLevel, 0, 100);
    if ((despot == 0 && underEye == 0) || masks == nullptr || frame->width > mFrameWidth ||
        frame->height > mFrameHeight) {
        return;
    }
    if (!mReserved) {
        mGrid.reserve(mFrameWidth, mFrameHeight, mBounds);
        mSpots.reserve(mFrameWidth, mBounds);
        mUnderEye.reserve(mFrameWidth, mFrameHeight, mBounds);
        mReserved = true;
    }
    for (int32_t i = 0; i < std::min(roi.faceNum, kMaxFaces); ++i) {
        const FaceRect &region = roi.rects[i];
        FacePoints points;
        if (region.right - region.left < kMinFaceSide || region.bottom - region.top < kMinFaceSide ||
            !masks->getFacePoints(i, &points)) {
            continue;
        }
        const FaceRect r = skinBox(points, region);
        const int32_t left = r.left, top = r.top, w = r.right - r.left, h = r.bottom - r.top;
        FaceLayout shape;
        if (w < 8 || h < 8 || left < 0 || top < 0 || left + w > frame->width || top + h > frame->height ||
            !faceLayoutOf(points, left, top, &shape)) {
            continue;
        }
        Image face = *frame;
        face.width = w;
        face.height = h;
        face.data[0] = frame->data[0] + static_cast<ptrdiff_t>(top) * frame->stride[0] + left;
        face.data[1] = frame->data[1] + static_cast<ptrdiff_t>(top / 2) * frame->stride[1] + left;
        const int32_t step = fittingStep(shape.width, w, h, mBounds);
        if (step == 0 || !mGrid.build(face, step, masks, i, left, top, shape)) {
            continue;
        }
        if (despot > 0) mSpots.run(&face, mGrid, shape.width, despot);
        if (underEye > 0) mUnderEye.run(&face, mGrid, shape, underEye);
    }
}

}  // namespace zelto
