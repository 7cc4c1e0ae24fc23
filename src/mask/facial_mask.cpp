#include "mask/facial_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "image/image.h"
#include "image/resize.h"
#include "mask/face_crop.h"
#include "mask/face_regions.h"
#include "mask/mask_grid.h"
#include "mask/skin_mask.h"
#include "pool/worker_pool.h"

namespace zelto {
namespace {

constexpr float kAcrossFactor = 0.45f;
constexpr float kAlongFactor = 0.75f;

int32_t roundUp16(int32_t v) { return static_cast<int32_t>(std::ceil(static_cast<float>(v) * 0.0625f)) * 16; }

Image *createGrey(int32_t width, int32_t height) { return createImage(width, height, width, kZEImageFormat_GRAY); }

// The computed masks start empty, so a frame before the first warp (or with no usable outline)
// reads "no face, no skin" rather than whatever the allocator left there.
Image *createClearedGrey(int32_t width, int32_t height)
{
    Image *image = createGrey(width, height);
    if (image != nullptr) {
        std::memset(image->data[0], 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    return image;
}

void releaseSlot(Image *&image)
{
    releaseImage(image);
    image = nullptr;
}

// Our own copy of the host's mask pixels, so nothing reads the host's buffer after SetParam.
std::shared_ptr<Image> copyHostMask(const Image &mask)
{
    Image *copy = createGrey(mask.width, mask.height);
    if (copy == nullptr) {
        return nullptr;
    }
    for (int32_t r = 0; r < mask.height; ++r) {
        std::memcpy(copy->data[0] + static_cast<int64_t>(r) * mask.width,
                    mask.data[0] + static_cast<int64_t>(r) * mask.stride[0], static_cast<size_t>(mask.width));
    }
    return std::shared_ptr<Image>(copy, releaseImage);
}

// Mask positions of a crop's pixels along one axis: crop pixel j covers frame position
// origin + (j + 0.5) * side / count - 0.5 (the crop is the frame view resized to count pixels).
CropAxis cropAxis(int32_t origin, int32_t side, int32_t count, float maskPerFrame)
{
    const float framePerCrop = static_cast<float>(side) / static_cast<float>(count);
    return {(static_cast<float>(origin) + 0.5f * framePerCrop) * maskPerFrame - 0.5f, framePerCrop * maskPerFrame};
}

// Whether a crop of frame pixels [origin, origin + side) covers part of a frame side.
bool overlaps(int32_t origin, int32_t side, int32_t frameSide)
{
    return side > 0 && origin < frameSide && int64_t{origin} + side > 0;
}

void copyRows(const Image &s, Image *out)
{
    const int32_t rows = std::min(s.height, out->height);
    const size_t bytes = static_cast<size_t>(std::min(s.width, out->width));
    for (int32_t r = 0; r < rows; ++r) {
        std::memcpy(out->data[0] + r * out->stride[0], s.data[0] + r * s.stride[0], bytes);
    }
}

}  // namespace

FacialMask::~FacialMask()
{
    GLM_LOGI("~FacialMask impl");
    uninit();  // nothing is left behind should the handle skip it
}

int FacialMask::init(int32_t width, int32_t height, PictureDump *dumper, WorkerPool *pool)
{
    if (mIsInited) {
        uninit();  // a second init without uninit must not leak the slots
    }
    mDumper = dumper;
    mWarper.init(dumper, mBindiProtect, width, height);
    mPool = pool;
    mFrameWidth = width;
    mFrameHeight = height;
    mSmlWidth = width / 8;
    mSmlHeight = height / 8;
    mW16 = roundUp16(mSmlWidth);
    mH16 = roundUp16(mSmlHeight);
    mSmlMasks[MASK_FACE_FROM_WARP] = createClearedGrey(mW16, mH16);
    mSmlMasks[MASK_SKIN_FROM_SKINLUT] = createClearedGrey(mW16, mH16);
    if (mSmlMasks[MASK_FACE_FROM_WARP] == nullptr) {
        GLM_LOGE("Invalid param, checkmSmlMasks[MASK_FACE_FROM_WARP] != nullptrfailed");
    } else if (mSmlMasks[MASK_SKIN_FROM_SKINLUT] == nullptr) {
        GLM_LOGE("Invalid param, checkmSmlMasks[MASK_SKIN_FROM_SKINLUT] != nullptrfailed");
    }
    mWarper.reserveWarpBuffer(mW16 * mH16);
    mIsInited = true;
    for (int32_t i = 0; i < 2; ++i) {
        if (mHostBeforeInit[i]) {
            mSmlMasks[MASK_BODY_FROM_HOST + i] = storeHostMask(*mHostBeforeInit[i], mW16, mH16);
            mHostBeforeInit[i].reset();
        }
    }
    return 0;
}

int FacialMask::setParam(int32_t key, const ParamData *data)
{
    if (data == nullptr) {
        GLM_LOGE("Invalid param, checkdata != nullptrfailed");
        return 3;
    }
    switch (key) {
    case kZezglm_mask_bindi_protect:
        // Read by the next init, which chooses the mask template.
        mBindiProtect = data->value > 0;
        return 0;
    case kZEzglm_host_skin_mask: return setHostMask(MASK_SKIN_FROM_HOST, data->mask);
    case kZEzglm_host_body_mask: return setHostMask(MASK_BODY_FROM_HOST, data->mask);
    default: return 0;  // other keys of the mask range are ignored
    }
}

int FacialMask::setHostMask(int32_t slotIndex, const Image &mask)
{
    // A stride below the width would make the rows overlap: refused like an empty mask.
    if (!(mask.width > 0 && mask.height > 0 && mask.data[0]) || mask.stride[0] < mask.width) {
        GLM_LOGE("Invalid param, checkmask->width > 0 && mask->height > 0 && mask->data[0]failed");
        return 3;
    }
    HostCopy copy = copyHostMask(mask);
    if (!copy) {
        GLM_LOGE("Invalid param, checkmSmlMasks[maskIdx] != nullptrfailed");
        return 5;
    }
    const int32_t index = slotIndex - MASK_BODY_FROM_HOST;
    if (!mIsInited || mPool == nullptr) {
        mHostBeforeInit[index] = copy;
        return 0;
    }
    // The worker resizes our copy; the result waits in mHostReady until the next frame starts.
    const int32_t width = mW16;
    const int32_t height = mH16;
    const int32_t generation = mGeneration.load();
    mPool->submit([this, index, copy, width, height, generation] {
        if (mGeneration.load() != generation) {
            return;  // queued before an uninit
        }
        Image *stored = storeHostMask(*copy, width, height);
        if (stored != nullptr) {
            releaseImage(mHostReady[index].exchange(stored));
        }
    });
    return 0;
}

Image *FacialMask::storeHostMask(const Image &copy, int32_t width, int32_t height) const
{
    // Stored at the working size (not the frame's sides / 8), so every reader can take the
    // mask pixel for pixel with the working images, which are the frame resized to that size.
    Image *stored = createGrey(width, height);
    if (stored == nullptr) {
        GLM_LOGE("Invalid param, checkmSmlMasks[maskIdx] != nullptrfailed");
        return nullptr;
    }
    resizeGrey(&copy, stored, 0, height);
    return stored;
}

void FacialMask::takeHostMasks()
{
    for (int32_t i = 0; i < 2; ++i) {
        Image *ready = mHostReady[i].exchange(nullptr);
        if (ready != nullptr) {
            releaseImage(mSmlMasks[MASK_BODY_FROM_HOST + i]);
            mSmlMasks[MASK_BODY_FROM_HOST + i] = ready;
        }
    }
}

void FacialMask::releaseHostMasks()
{
    for (int32_t i = 0; i < 2; ++i) {
        releaseImage(mHostReady[i].exchange(nullptr));
    }
}

int FacialMask::uninit()
{
    // The worker is stopped before this runs; store tasks still queued are dropped when it
    // starts again.
    mGeneration.fetch_add(1);
    releaseHostMasks();
    for (Image *&slot : mSmlMasks) {
        releaseSlot(slot);
    }
    releaseSlot(mFaceMaskTmp);
    mFaceMaskTmpBytes = 0;
    mWarper.release();
    mIsInited = false;
    return 0;
}

bool FacialMask::getFaceRoi(FaceRoi *out) const
{
    *out = mFaceRoi;
    return true;
}

const Image *FacialMask::getSkinMask()
{
    return mSmlMasks[MASK_SKIN_FROM_HOST] ? mSmlMasks[MASK_SKIN_FROM_HOST] : mSmlMasks[MASK_SKIN_FROM_SKINLUT];
}

const Image *FacialMask::getBodyMask() { return mSmlMasks[MASK_BODY_FROM_HOST]; }

bool FacialMask::getFaceMask(int32_t orientation, int32_t left, int32_t top, int32_t faceWidth, int32_t faceHeight,
                             Image *out, int32_t /*faceIndex*/)
{
    const Image *s = mSmlMasks[MASK_FACE_FROM_WARP];
    if (out == nullptr || out->data[0] == nullptr || s == nullptr) {
        return false;
    }
    if (out->width != s->width || out->height != s->height) {
        if (!overlaps(left, faceWidth, mFrameWidth) || !overlaps(top, faceHeight, mFrameHeight)) {
            return false;
        }
        // The scratch keeps what it was made with: callers of different sizes take turns.
        const int64_t need = int64_t{out->stride[0]} * out->height;
        if (mFaceMaskTmp == nullptr || mFaceMaskTmpBytes < need) {
            releaseImage(mFaceMaskTmp);
            mFaceMaskTmp = createImage(out->width, out->height, out->stride[0], out->format);
            mFaceMaskTmpBytes = mFaceMaskTmp != nullptr ? need : 0;
            if (mFaceMaskTmp == nullptr) {
                GLM_LOGE("Invalid param, checkmFaceMaskTmp != nullptrfailed");
                return false;
            }
        }
        mFaceMaskTmp->width = out->width;
        mFaceMaskTmp->height = out->height;
        mFaceMaskTmp->stride[0] = out->stride[0];
        // Each crop pixel takes the mask where it lies on the frame, not a cut at whole mask
        // pixels: the face mask stays on the features whatever the crop's edges are.
        const MaskGrid grid = MaskGrid::between(mFrameWidth, mFrameHeight, s->width, s->height);
        sampleMaskCrop(*s, cropAxis(left, faceWidth, out->width, grid.scaleX),
                       cropAxis(top, faceHeight, out->height, grid.scaleY), mFaceMaskTmp);
        s = mFaceMaskTmp;
    }
    switch (orientation) {
    case 1: rotatePlaneQuarter(out, s, -90); break;
    case 2: rotatePlaneQuarter(out, s, 90); break;
    case 3: rotatePlaneHalf(out, s); break;
    default: copyRows(*s, out); break;
    }
    return true;
}

int FacialMask::updateFaceRoi(const Image *srcImage, const FaceInfo *faceInfo)
{
    takeHostMasks();
    if (srcImage == nullptr || faceInfo == nullptr) {
        GLM_LOGE("invalid param, (srcImg, faceInfo)->(%p, %p)", static_cast<const void *>(srcImage),
                 static_cast<const void *>(faceInfo));
        return 3;
    }
    if (faceInfo->faceNum <= 0) {
        GLM_LOGE("no face avilable, faceNum = %d", faceInfo->faceNum);
        return 0;
    }
    mFaceRoi.faceNum = std::min(faceInfo->faceNum, kMaxFaces);
    for (int32_t i = 0; i < mFaceRoi.faceNum; ++i) {
        // Without a roll array every face is taken as upright.
        const int32_t roll = faceInfo->pRolls ? faceInfo->pRolls[i] : 0;
        const FaceRect *rect = faceInfo->pFaceRects ? &faceInfo->pFaceRects[i] : nullptr;
        expandFaceRect(srcImage->width, srcImage->height, rect, &mFaceRoi.rects[i], kAcrossFactor, kAlongFactor,
                       static_cast<float>(roll));
        mFaceRoi.orientation[i] = orientationOfRoll(roll);
    }
    return 0;
}

// Keeps the landmarks of faces with 103 points; any other layout gives no faces.
void FacialMask::keepFacePoints(const FaceOutline *outline)
{
    mFacePointFaces = 0;
    if (outline == nullptr || outline->ppOutlines == nullptr || outline->i32OutlineNumOneFace != kFacePointCount) {
        return;
    }
    mFacePointFaces = std::min(outline->i32FacesNum, kMaxFaces);
    for (int32_t f = 0; f < mFacePointFaces; ++f) {
        const int32_t *xy = outline->ppOutlines + static_cast<ptrdiff_t>(f) * kFacePointCount * 2;
        for (int32_t i = 0; i < kFacePointCount; ++i) {
            mFacePoints[f].x[i] = xy[2 * i];
            mFacePoints[f].y[i] = xy[2 * i + 1];
        }
    }
}

bool FacialMask::getFacePoints(int32_t faceIndex, FacePoints *out) const
{
    if (faceIndex < 0 || faceIndex >= mFacePointFaces || out == nullptr) {
        return false;
    }
    *out = mFacePoints[faceIndex];
    return true;
}

int FacialMask::calcSkinMask(FrameContext *ctx, const FaceOutline *outline, bool need)
{
    keepFacePoints(outline);
    if (mFaceRoi.faceNum < 1) {
        GLM_LOGE("Invalid param, checkmFaceRoi.faceNum > 0failed");
        return 3;
    }
    Image *skinMask = nullptr;
    if (need) {
        if (ctx != nullptr && calcLutSkinMask(ctx, mSmlMasks[MASK_SKIN_FROM_SKINLUT])) {
            skinMask = mSmlMasks[MASK_SKIN_FROM_SKINLUT];
        }
    } else {
        GLM_LOGI("skinMask by lookup table is inaviable");
    }
    mWarper.warpFaceMasks(outline, skinMask, mSmlMasks[MASK_FACE_FROM_WARP]);
    return 0;
}

}  // namespace zelto
