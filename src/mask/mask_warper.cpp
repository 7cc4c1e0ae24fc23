/*
 * Warps a grey face template onto each outline the host gives and merges the results into one mask
 * for the frame. init() prepares the template, its landmarks and the point buffers;
 * warpFaceMasks() then runs per frame and returns 3 without them, as it does after release(). It
 * moves the landmarks onto the mask's grid, and for each face extendOutline() adds four box
 * corners, createWarpedMaskByTriSeries() draws the box and mergeFaceMask() folds it in. All faces
 * share one warp buffer, so each must be merged before the next is drawn. Template points are
 * whole pixels, while face points carry 8 fraction bits.
 */
#include "mask/mask_warper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/log.h"
#include "image/image.h"
#include "mask/mask_data.h"
#include "mask/mask_grid.h"
#include "mask/triangle_warp.h"

namespace zelto {
namespace {

// Sizes the point buffers in init() and caps the face loop in warpFaceMasks(); both must use the
// same number or the scaled points would run past their buffer.
constexpr int32_t kMaxWarpFaces = 3;
constexpr double kHalfPi = 1.57079632679489661923;
// Box corners are kept within this range before the conversion to int32, so that landmarks
// far outside the frame cannot overflow it.
constexpr float kCornerLimit = 1.0e9f;

// Room for count points as x, y pairs, so 107 points take 214 values. Gives null when memory runs
// out, which warpFaceMasks() checks before it uses the buffers.
int32_t *newPoints(int32_t count) { return new (std::nothrow) int32_t[2 * count]; }

// The pixel that a fixed-point coordinate rounds to (halves up).
int32_t pixelOf(int32_t fixed) { return (fixed + kPointOne / 2) >> kPointFractionBits; }

// A face box spans at most this many masks each way.
constexpr int32_t kBoxLimit = 4;

// Sum of the four points' coordinates divided by 4, toward zero.
void centreOf(const int32_t *p, const int (&idx)[4], int32_t &x, int32_t &y)
{
    // Summed in 64 bits because four large int32 coordinates, say 2^30 each, would overflow a
    // 32-bit sum.
    int64_t sx = 0;
    int64_t sy = 0;
    for (int i : idx) {
        sx += p[2 * i];
        sy += p[2 * i + 1];
    }
    x = static_cast<int32_t>(sx / 4);
    y = static_cast<int32_t>(sy / 4);
}

// Fills centres with eye x, eye y, mouth x, mouth y, each the mean of four fixed points of the
// layout. With a point count other than 103 or 26 it returns false and leaves centres unset, so
// the caller must not read them.
bool centresOf(const int32_t *p, int32_t n, int32_t centres[4])
{
    static const int kEye103[4] = {39, 45, 51, 57};
    static const int kMouth103[4] = {78, 84, 89, 93};
    static const int kEye26[4] = {8, 10, 12, 14};
    static const int kMouth26[4] = {21, 23, 24, 25};
    if (n == kLandmarkCount) {
        centreOf(p, kEye103, centres[0], centres[1]);
        centreOf(p, kMouth103, centres[2], centres[3]);
        return true;
    }
    if (n == 26) {
        centreOf(p, kEye26, centres[0], centres[1]);
        centreOf(p, kMouth26, centres[2], centres[3]);
        return true;
    }
    return false;
}

int32_t cornerCoord(float v) { return static_cast<int32_t>(std::min(std::max(v, -kCornerLimit), kCornerLimit)); }

// Rejects null pointers and zero counts before anything is written, so a failed check leaves the
// masks as they were. A negative face count passes here and is clamped to 0 in warpFaceMasks().
bool checkOutline(const FaceOutline *o, const Image *faceMaskAll)
{
    if (o == nullptr) {
        GLM_LOGE("Invalid param, checkfaceOutline != nullptrfailed");
        return false;
    }
    if (o->ppOutlines == nullptr) {
        GLM_LOGE("Invalid param, checkfaceOutline->ppOutlines != nullptrfailed");
        return false;
    }
    GLM_LOGI("outline faceNum = %d", o->i32FacesNum);
    GLM_LOGI("outline ptNum = %d, cfNum = %d, psNum = %d", o->i32OutlineNumOneFace, o->iConfidenceNumOneFace,
             o->iPoseNumOneFace);
    if (o->i32FacesNum == 0) {
        GLM_LOGE("Invalid param, check(faceOutline->i32FacesNum != 0)failed");
        return false;
    }
    if (o->iConfidenceNumOneFace == 0) {
        GLM_LOGE("Invalid param, check(faceOutline->iConfidenceNumOneFace != 0)failed");
        return false;
    }
    if (o->i32OutlineNumOneFace == 0) {
        GLM_LOGE("Invalid param, check(faceOutline->i32OutlineNumOneFace != 0)failed");
        return false;
    }
    if (o->iPoseNumOneFace == 0) {
        GLM_LOGE("Invalid param, check(faceOutline->iPoseNumOneFace != 0)failed");
        return false;
    }
    if (faceMaskAll == nullptr || faceMaskAll->data[0] == nullptr) {
        GLM_LOGE("Invalid param, check(faceMaskAll != nullptr)failed");
        return false;
    }
    return true;
}

// Clears row by row over the width only, since the stride may be larger than the width; padding
// bytes keep their values.
void clearMask(Image *mask)
{
    for (int32_t r = 0; r < mask->height; ++r) {
        std::memset(mask->data[0] + r * mask->stride[0], 0, static_cast<size_t>(mask->width));
    }
}

}  // namespace

// Turns the points so that the face stands upright, takes their bounding box there, widens it and
// turns its corners back. The result is a box that leans with the face, in the same units as the
// points.
void computeFaceBox(const int32_t *points, int32_t n, const int32_t centres[4], float marginLeft,
                    float marginRight, float marginTop, float marginBottom, int32_t corners[8])
{
    const float dx = static_cast<float>(centres[0] - centres[2]);
    const float dy = static_cast<float>(centres[1] - centres[3]);
    // atan cannot divide by a zero dx, so eyes straight above the mouth take a quarter turn
    // directly; theta then comes out as 0 and the points are not turned.
    const float phi = dx == 0.0f ? static_cast<float>(kHalfPi) : std::atan(dy / dx);
    // atan knows the direction only to within half a turn, so the side the eyes lie on picks the
    // sign. With the eyes 10 to the right of the mouth and level with it, phi is 0 and theta is
    // -90 degrees, which takes (10, 0) to (0, -10): eyes above mouth.
    const float theta = static_cast<float>((centres[0] > centres[2] ? -kHalfPi : kHalfPi) - static_cast<double>(phi));
    const float c = std::cos(theta);
    const float s = std::sin(theta);

    // The turned points live in a fixed scratch array: no allocation, so no failure to handle.
    float turned[2 * kLandmarkCount] = {};
    for (int32_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(points[2 * i]);
        const float y = static_cast<float>(points[2 * i + 1]);
        turned[2 * i] = x * c - y * s;
        turned[2 * i + 1] = x * s + y * c;
    }
    // The last eight points do not bound the box: with 103 points the loop below ends at index 94,
    // with 26 at index 17. The max keeps point 0 in use for very short outlines.
    const int32_t last = std::max(n - 9, 0);
    float minX = turned[0];
    float maxX = turned[0];
    float minY = turned[1];
    float maxY = turned[1];
    for (int32_t i = 1; i <= last; ++i) {
        minX = std::min(minX, turned[2 * i]);
        maxX = std::max(maxX, turned[2 * i]);
        minY = std::min(minY, turned[2 * i + 1]);
        maxY = std::max(maxY, turned[2 * i + 1]);
    }
    const float w = static_cast<float>(std::sqrt(static_cast<double>(maxX - minX) * (maxX - minX)));
    const float h = static_cast<float>(std::sqrt(static_cast<double>(maxY - minY) * (maxY - minY)));
    const float left = minX - marginLeft * w;
    const float right = maxX + marginRight * w;
    const float top = minY - marginTop * h;
    const float bottom = maxY + marginBottom * h;
    const float box[4][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    for (int k = 0; k < 4; ++k) {
        // The inverse of the turn above (same angle, opposite sign), which puts the upright box
        // back at the face's own lean.
        corners[2 * k] = cornerCoord(box[k][0] * c + box[k][1] * s);
        corners[2 * k + 1] = cornerCoord(box[k][1] * c - box[k][0] * s);
    }
}

// The output must have room for n + 4 points: the face's own, then the corners at indices n to n +
// 3, the order that the triangle list's indices rely on. The counts in out are set even when the
// result is false.
bool extendOutline(const FaceOutline &in, FaceOutline &out)
{
    if (in.ppOutlines == nullptr || out.ppOutlines == nullptr) {
        return false;
    }
    const int32_t n = in.i32OutlineNumOneFace;
    out.i32FacesNum = in.i32FacesNum;
    out.i32OutlineNumOneFace = n + 4;
    if (in.i32FacesNum < 1 || n < 1 || n > kLandmarkCount) {
        return false;
    }
    const int32_t *face = nullptr;
    // Picks the first face whose coordinates sum to 1 or more. An outline of zeros is passed over
    // even after scaling: at exactly 8 to 1, frame position 0 becomes 0.5 / 8 - 0.5 = -0.4375, or
    // -112 in fixed point, so its sum is negative.
    for (int32_t f = 0; f < in.i32FacesNum && face == nullptr; ++f) {
        const int32_t *p = in.ppOutlines + 2 * static_cast<int64_t>(f) * n;
        int64_t sum = 0;
        for (int32_t i = 0; i < 2 * n; ++i) {
            sum += p[i];
        }
        face = sum >= 1 ? p : nullptr;
    }
    int32_t centres[4];
    if (face == nullptr || !centresOf(face, n, centres)) {
        return false;
    }
    std::memcpy(out.ppOutlines, face, sizeof(int32_t) * 2 * static_cast<size_t>(n));
    // The margins are fractions of the upright box: one 100 wide and 120 high grows by 10 on each
    // side, 60 above and 12 below, to 120 x 192.
    computeFaceBox(face, n, centres, 0.1f, 0.1f, 0.5f, 0.1f, out.ppOutlines + 2 * n);
    return true;
}

// Expects pos to be 0 or more, which createWarpedMaskByTriSeries() ensures. The cut is worked out
// from faceMaskAll alone, so skinMask must be at least as large.
void mergeFaceMask(const Image &warped, const int32_t pos[2], Image *faceMaskAll, Image *skinMask)
{
    int32_t cols = warped.width;
    int32_t rows = warped.height;
    if (pos[0] + cols > faceMaskAll->width) {
        GLM_LOGE("mask width(%d), pos_x(%d), fullMaskWidth(%d)", warped.width, pos[0], faceMaskAll->width);
        // A box 50 wide at x 230 in a mask 240 wide keeps 10 columns. A box that starts past the
        // edge gets a negative count, and the loops then do nothing.
        cols = faceMaskAll->width - pos[0];
    }
    if (pos[1] + rows > faceMaskAll->height) {
        GLM_LOGE("mask height(%d), pos_y(%d), fullMaskHeight(%d)", warped.height, pos[1], faceMaskAll->height);
        rows = faceMaskAll->height - pos[1];
    }
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t *w = warped.data[0] + r * warped.stride[0];
        uint8_t *all = faceMaskAll->data[0] + (pos[1] + r) * faceMaskAll->stride[0] + pos[0];
        uint8_t *skin = skinMask ? skinMask->data[0] + (pos[1] + r) * skinMask->stride[0] + pos[0] : nullptr;
        for (int32_t c = 0; c < cols; ++c) {
            // The larger value lets overlapping faces add to each other instead of the later one
            // erasing the earlier.
            all[c] = std::max(all[c], w[c]);
            if (skin) {
                // Skin values can only go down here, and only inside the box; pixels outside it
                // are not touched by this face.
                skin[c] = std::min(skin[c], w[c]);
            }
        }
    }
}

void MaskWarper::init(PictureDump *dumper, bool bindiProtect, int32_t frameWidth, int32_t frameHeight)
{
    mDumper = dumper;
    mFrameWidth = frameWidth;
    mFrameHeight = frameHeight;
    // If this fails, init() stops early and mModelMask stays null, which makes warpFaceMasks()
    // return 3.
    mModelMask = createImage(kTemplateWidth, kTemplateHeight, kTemplateWidth, kZEImageFormat_GRAY);
    if (mModelMask == nullptr) {
        GLM_LOGE("Invalid param, checkmModelMask != nullptrfailed");
        return;
    }
    const uint8_t *chosen = bindiProtect ? kBindiMask : kNormalMask;
    // One copy covers the whole template because the image was requested with a stride equal to
    // its width; both templates have the same size.
    std::memcpy(mModelMask->data[0], chosen, sizeof(kNormalMask));
    GLM_LOGI("facialMask type = %s", bindiProtect ? "bindiMask" : "normalMask");
    if (mDumper) {
        mDumper->dump("orgMask", chosen, kTemplateWidth, kTemplateHeight, kTemplateWidth, kZEImageFormat_GRAY);
    }

    // The byte landmarks are widened to int32 so that the template goes through the same
    // extendOutline() as the faces. Its box corners then match theirs in order and margins.
    int32_t landmarks[2 * kLandmarkCount];
    for (int32_t i = 0; i < kLandmarkCount; ++i) {
        landmarks[2 * i] = kTemplateLandmarks[i][0];
        landmarks[2 * i + 1] = kTemplateLandmarks[i][1];
    }
    if (!mTemplatePoints) {
        mTemplatePoints.reset(newPoints(kOutlinePointCount));
    }
    FaceOutline in{};
    in.i32FacesNum = 1;
    in.ppOutlines = landmarks;
    in.i32OutlineNumOneFace = kLandmarkCount;
    FaceOutline out{};
    out.ppOutlines = mTemplatePoints.get();
    extendOutline(in, out);

    mTriangleCount = kTriangleCount;
    mTriangles = kMaskTriangles;
    if (!mScaledPoints) {
        mScaledPoints.reset(newPoints(kMaxWarpFaces * kLandmarkCount));
    }
    if (!mFacePoints) {
        mFacePoints.reset(newPoints(kMaxWarpFaces * kOutlinePointCount));
    }
}

bool MaskWarper::reserveWarpBuffer(int32_t bytes)
{
    // The buffer only grows, and its old contents are not kept. If the allocation fails, the old
    // buffer is gone too and the capacity returns to 0, so the next call tries again.
    if (bytes > mWarpCapacity) {
        mWarpBuf.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
        mWarpCapacity = mWarpBuf ? bytes : 0;
    }
    return mWarpBuf != nullptr;
}

void MaskWarper::release()
{
    mTemplatePoints.reset();
    mScaledPoints.reset();
    mFacePoints.reset();
    mWarpBuf.reset();
    mWarpCapacity = 0;
    releaseImage(mModelMask);
    mModelMask = nullptr;
    mTriangles = nullptr;
    mTriangleCount = 0;
    mDumper = nullptr;
}

// Finds the box around the points, clears it to fill and draws the template's triangles into it.
// out borrows the warp buffer and owns nothing: its pixels last until the next warp or release().
bool MaskWarper::createWarpedMaskByTriSeries(int32_t *facePoints, int32_t maskWidth, int32_t maskHeight,
                                             uint8_t fill, Image &out, int32_t pos[2])
{
    int32_t minX = std::max(facePoints[0], 0);
    int32_t minY = std::max(facePoints[1], 0);
    int32_t maxX = minX;
    int32_t maxY = minY;
    for (int32_t i = 1; i < kOutlinePointCount; ++i) {
        const int32_t x = facePoints[2 * i];
        const int32_t y = facePoints[2 * i + 1];
        // A point with either coordinate negative does not widen the box, so the box never starts
        // left of or above the mask, and pos stays 0 or more.
        if (x >= 0 && y >= 0) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // The box in whole pixels: the pixels that the outermost points round to.
    minX = pixelOf(minX);
    minY = pixelOf(minY);
    maxX = pixelOf(maxX);
    maxY = pixelOf(maxY);
    // The box follows the landmarks whole, so that a close face reaching past the mask's edge
    // is drawn as it lies (its vertices clamped at its own box) and the merge cuts it at the
    // edge. Only a box more than kBoxLimit masks across, which no face gives (detector
    // garbage reaches the int32 range), has its far edges pulled in: that bounds the warp
    // buffer and keeps width x height within int32.
    maxX = std::min(maxX, minX + kBoxLimit * maskWidth - 1);
    // For a mask 240 x 320 the box is at most 960 x 1280, so width * height stays at 1228800 bytes
    // or less.
    maxY = std::min(maxY, minY + kBoxLimit * maskHeight - 1);
    const int32_t width = maxX - minX + 1;
    const int32_t height = maxY - minY + 1;
    if (!reserveWarpBuffer(width * height)) {
        GLM_LOGE("warpbuf out of memory");
        return false;
    }
    out = Image{};
    out.format = mModelMask->format;
    out.width = width;
    out.height = height;
    out.stride[0] = width;
    out.data[0] = mWarpBuf.get();
    std::memset(out.data[0], fill, static_cast<size_t>(width) * height);
    pos[0] = minX;
    pos[1] = minY;
    for (int32_t i = 0; i < kOutlinePointCount; ++i) {
        // Subtracting whole pixels keeps the fraction: x = 1000 (3.9 pixels) rounds to pixel 4 and
        // becomes 1000 - 1024 = -24, just under a tenth of a pixel before the box. With corners
        // held to 1e9 either way, the difference still fits in int32.
        facePoints[2 * i] -= minX * kPointOne;
        facePoints[2 * i + 1] -= minY * kPointOne;
    }
    warpTriangles(mTemplatePoints.get(), facePoints, mTriangles, mTriangleCount, mModelMask, &out);
    return true;
}

// The skin mask must already be filled, because the merge only lowers its values. Once the checks
// pass the result is 0, even if no face could be warped; the face mask is then all zero and the
// skin mask unchanged.
int MaskWarper::warpFaceMasks(const FaceOutline *faceOutline, Image *skinMask, Image *faceMaskAll)
{
    if (!checkOutline(faceOutline, faceMaskAll)) {
        return 3;
    }
    if (mModelMask == nullptr || !mTemplatePoints || !mScaledPoints || !mFacePoints) {
        GLM_LOGE("Invalid param, checkmModelMask != nullptrfailed");
        return 3;
    }
    const int32_t perFace = faceOutline->i32OutlineNumOneFace;
    // The triangle list needs 103 points per face, and room is kept for three faces.
    // A negative face count (detector garbage) warps nothing, like a wrong point count.
    const int32_t faces =
        perFace == kLandmarkCount ? std::clamp(faceOutline->i32FacesNum, 0, kMaxWarpFaces) : 0;
    // Each landmark goes to its place on the mask's pixel grid, in fixed point.
    const MaskGrid grid = MaskGrid::between(mFrameWidth, mFrameHeight, faceMaskAll->width, faceMaskAll->height);
    // Even entries are x and odd ones y. At exactly 8 to 1, frame x 803 becomes 803.5 / 8 - 0.5 =
    // 99.9375, stored as 25584.
    for (int32_t i = 0; i < 2 * faces * perFace; ++i) {
        const float v = static_cast<float>(faceOutline->ppOutlines[i]);
        mScaledPoints[i] = toPointFixed(i % 2 == 0 ? grid.maskX(v) : grid.maskY(v));
    }
    // Cleared before the merge, which takes the larger value and would otherwise keep the previous
    // contents.
    clearMask(faceMaskAll);
    if (faces == 0) {
        GLM_LOGE("outline of %d faces with %d points not warped", faceOutline->i32FacesNum, perFace);
    }
    for (int32_t f = 0; f < faces; ++f) {
        FaceOutline one{};
        one.i32FacesNum = 1;
        one.ppOutlines = mScaledPoints.get() + 2 * f * perFace;
        one.i32OutlineNumOneFace = perFace;
        FaceOutline extended{};
        extended.ppOutlines = mFacePoints.get();
        // Each face is passed alone, so one without a usable outline is skipped and the others are
        // still drawn.
        if (!extendOutline(one, extended)) {
            GLM_LOGE("outline of face %d not warped: no box", f);
            continue;
        }
        Image warped;
        int32_t pos[2];
        if (!createWarpedMaskByTriSeries(mFacePoints.get(), faceMaskAll->width, faceMaskAll->height,
                                         static_cast<uint8_t>(kWarpFill), warped, pos)) {
            GLM_LOGE("createWarpedMaskByTriSeries failed");
            continue;
        }
        mergeFaceMask(warped, pos, faceMaskAll, skinMask);
    }
    return 0;
}

}  // namespace zelto
