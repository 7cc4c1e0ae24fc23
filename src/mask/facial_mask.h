// Face regions, the face and skin masks, and the host's skin and body masks.
#pragma once

#include <cstdint>

#include "core/frame_context.h"
#include "zelto_glimra.h"

namespace zelto {

class FrameDumper;
class WorkerPool;

class FacialMask {
public:
    FacialMask() = default;
    ~FacialMask() = default;
    int init(int32_t width, int32_t height, FrameDumper *dumper, WorkerPool *pool);
    int setParam(int32_t key, const ParamData *data);
    int uninit();
    // Per frame: the face regions of this frame, then the skin and face masks.
    int updateFaceRoi(const Image *srcImage, const FaceInfo *faceInfo);
    int calcSkinMask(FrameContext *ctx, const FaceOutline *outline, bool need);

    bool bindiProtect() const { return mBindiProtect; }

private:
    bool mBindiProtect = false;
    FrameDumper *mDumper = nullptr;
    WorkerPool *mPool = nullptr;
    int32_t mSmlWidth = 0;
    int32_t mSmlHeight = 0;
};

}  // namespace zelto
