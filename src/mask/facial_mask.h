// Face regions, the face and skin masks, and the host's skin and body masks.
#pragma once

#include <cstdint>

#include "core/frame_context.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"
#include "zelto_glimra.h"

namespace zelto {

class WorkerPool;

class FacialMask : public MaskSource {
public:
    FacialMask() = default;
    ~FacialMask() override = default;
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

    bool bindiProtect() const { return mBindiProtect; }

private:
    bool mBindiProtect = false;
    FaceRoi mFaceRoi;
    PictureDump *mDumper = nullptr;
    WorkerPool *mPool = nullptr;
    int32_t mSmlWidth = 0;
    int32_t mSmlHeight = 0;
};

}  // namespace zelto
