#include "aiskin/face_corrections.h"

#include <algorithm>
#include <cstddef>

namespace zelto {
namespace {

constexpr int32_t kMinFaceSide = 64;

}  // namespace

void FaceCorrections::reserve(int32_t frameWidth, int32_t frameHeight)
{
    mGrid.reserve(frameWidth, frameHeight);
    mSpots.reserve(frameWidth, frameHeight);
    mUnderEye.reserve(frameWidth, frameHeight);
    mFrameWidth = frameWidth;
    mFrameHeight = frameHeight;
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
    for (int32_t i = 0; i < std::min(roi.faceNum, kMaxFaces); ++i) {
        const FaceRect &r = roi.rects[i];
        const int32_t left = r.left & ~1, top = r.top & ~1;
        const int32_t w = (r.right - left) / 8 * 8, h = (r.bottom - top) / 8 * 8;
        FacePoints points;
        FaceShape shape;
        if (w < kMinFaceSide || h < kMinFaceSide || left < 0 || top < 0 || left + w > frame->width ||
            top + h > frame->height || !masks->getFacePoints(i, &points) || !faceShapeOf(points, left, top, &shape)) {
            continue;
        }
        Image face = *frame;
        face.width = w;
        face.height = h;
        face.data[0] = frame->data[0] + static_cast<ptrdiff_t>(top) * frame->stride[0] + left;
        face.data[1] = frame->data[1] + static_cast<ptrdiff_t>(top / 2) * frame->stride[1] + left;
        if (!mGrid.build(face, gridStepFor(shape.width), masks, i, left, top, shape)) {
            continue;
        }
        if (despot > 0) mSpots.run(&face, mGrid, shape.width, despot);
        if (underEye > 0) mUnderEye.run(&face, mGrid, shape, underEye);
    }
}

}  // namespace zelto
