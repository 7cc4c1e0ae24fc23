// Face regions, the face and skin masks, and the host's skin and body masks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/frame_context.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"
#include "mask/mask_warper.h"
#include "zelto_glimra.h"

namespace zelto {

class WorkerPool;

enum MaskSlot : int32_t {
    MASK_FACE_FROM_WARP = 0,
    MASK_SKIN_FROM_SKINLUT = 1,
    MASK_BODY_FROM_HOST = 3,
    MASK_SKIN_FROM_HOST = 4,
    kMaskSlotCount = 6
};

class FacialMask : public MaskSource {
public:
    FacialMask() = default;
    ~FacialMask() override;
    FacialMask(const FacialMask &) = delete;
    FacialMask &operator=(const FacialMask &) = delete;

    int init(int32_t width, int32_t height, PictureDump *dumper, WorkerPool *pool);
    int setParam(int32_t key, const ParamData *data);
    int uninit();
    // Per frame: the face regions of this frame, then the skin and face masks.
    int updateFaceRoi(const Image *srcImage, const FaceInfo *faceInfo);
    int calcSkinMask(FrameContext *ctx, const FaceOutline *outline, bool need);

    bool getFaceRoi(FaceRoi *out) const override;
    const Image *getSkinMask() override;
    const Image *getBodyMask() override;
    bool getFaceMask(int32_t orientation, int32_t left, int32_t top, int32_t faceWidth, int32_t faceHeight,
                     Image *out, int32_t faceIndex) override;
    bool getFacePoints(int32_t faceIndex, FacePoints *out) const override;

    bool bindiProtect() const { return mBindiProtect; }
    const Image *slot(int32_t index) const { return mSmlMasks[index]; }
    const MaskWarper &warper() const { return mWarper; }
    int32_t smallWidth() const { return mSmlWidth; }
    int32_t smallHeight() const { return mSmlHeight; }

private:
    using HostCopy = std::shared_ptr<Image>;

    int setHostMask(int32_t slotIndex, const Image &mask);
    // Resizes a host mask copy to the working size; null when the image cannot be had.
    Image *storeHostMask(const Image &copy, int32_t width, int32_t height) const;
    // Frame start: stored host masks replace slots 3 and 4, so no frame sees a slot change.
    void takeHostMasks();
    void releaseHostMasks();
    void keepFacePoints(const FaceOutline *outline);

    bool mBindiProtect = false;
    FaceRoi mFaceRoi;
    Image *mSmlMasks[kMaskSlotCount] = {};
    Image *mFaceMaskTmp = nullptr;
    int64_t mFaceMaskTmpBytes = 0;  // what mFaceMaskTmp was made to hold
    PictureDump *mDumper = nullptr;
    WorkerPool *mPool = nullptr;
    MaskWarper mWarper;
    int32_t mFrameWidth = 0;
    int32_t mFrameHeight = 0;
    int32_t mSmlWidth = 0;
    int32_t mSmlHeight = 0;
    int32_t mW16 = 0;
    int32_t mH16 = 0;
    bool mIsInited = false;
    // The host's landmarks of the current frame, for the retouch's local corrections.
    FacePoints mFacePoints[kMaxFaces];
    int32_t mFacePointFaces = 0;
    // Host masks set before init, stored by the next init.
    HostCopy mHostBeforeInit[2];
    // Host masks stored by the worker, waiting for the next frame to take them (index: slot
    // minus 3). A store task queued before an uninit carries an old generation and is dropped.
    std::atomic<Image *> mHostReady[2] = {};
    std::atomic<int32_t> mGeneration{0};
};

}  // namespace zelto
