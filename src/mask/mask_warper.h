// The face mask of a frame: the built-in template warped onto every face outline (1/8 scale)
// and merged, taking the larger value per pixel.
#pragma once

#include <cstdint>
#include <memory>

#include "core/picture_dump.h"
#include "zelto_glimra.h"

namespace zelto {

constexpr int32_t kWarpFill = 180;  // face box pixels that no triangle covers

// Four box corners appended to one face's points: the first face of `in` whose coordinates
// add up to 1 or more, with its eye and mouth centres (103- and 26-point layouts). Returns
// false, writing no points, when no face qualifies or the layout has no centres.
bool extendOutline(const FaceOutline &in, FaceOutline &out);

// Corners (left, top), (left, bottom), (right, bottom), (right, top) of the face box turned so
// that the eye-to-mouth direction points down: points 0 to n - 9 bound it, widened by the
// margins (fractions of its width and height). n is at most 103.
void computeFaceBox(const int32_t *points, int32_t n, const int32_t centres[4], float marginLeft,
                    float marginRight, float marginTop, float marginBottom, int32_t corners[8]);

// Merges a warped mask at pos into faceMaskAll (larger value) and, when skinMask is given,
// limits the skin mask to it (smaller value); the part past the right or bottom edge is cut.
void mergeFaceMask(const Image &warped, const int32_t pos[2], Image *faceMaskAll, Image *skinMask);

class MaskWarper {
public:
    // Copies the chosen template, hands it to the dump as "orgMask" and extends its landmarks.
    // The frame's sides place the host's landmarks on the masks' pixel grid.
    void init(PictureDump *dumper, bool bindiProtect, int32_t frameWidth, int32_t frameHeight);
    // The warp buffer: a mask's worth of bytes, enough for any face box (boxes are cut to it).
    bool reserveWarpBuffer(int32_t bytes);
    void release();

    // Builds faceMaskAll, whose pixels cover the whole frame, from the host's outline (frame
    // pixels); 0, or 3 when a check fails.
    int warpFaceMasks(const FaceOutline *faceOutline, Image *skinMask, Image *faceMaskAll);

    // Warps the template onto one face outline (107 points in mask pixels, fixed point, moved
    // in place so that the box starts at 0, 0); the box is cut to maskWidth x maskHeight.
    // False without a buffer.
    bool createWarpedMaskByTriSeries(int32_t *facePoints, int32_t maskWidth, int32_t maskHeight,
                                     uint8_t fill, Image &out, int32_t pos[2]);

    const Image *modelMask() const { return mModelMask; }
    const int32_t *templatePoints() const { return mTemplatePoints.get(); }
    int32_t warpCapacity() const { return mWarpCapacity; }

private:
    PictureDump *mDumper = nullptr;
    int32_t mFrameWidth = 0;
    int32_t mFrameHeight = 0;
    Image *mModelMask = nullptr;
    const uint32_t (*mTriangles)[3] = nullptr;
    int32_t mTriangleCount = 0;
    std::unique_ptr<int32_t[]> mTemplatePoints;  // 107 points
    std::unique_ptr<int32_t[]> mScaledPoints;    // 3 faces x 103 points
    std::unique_ptr<int32_t[]> mFacePoints;      // 3 x 107 points, one face used
    std::unique_ptr<uint8_t[]> mWarpBuf;
    int32_t mWarpCapacity = 0;
};

}  // namespace zelto
