// The skin retouch module: soften settings, the AI retouch of every face and the guided soften.
#pragma once

#include <cstdint>

#include "core/frame_context.h"
#include "zelto_glimra.h"

namespace zelto {

class FacialMask;
class FrameDumper;
class WorkerPool;

class SkinSoften {
public:
    SkinSoften();
    virtual ~SkinSoften();
    int init(int32_t width, int32_t height, int32_t stride, int32_t format, const char *modelDir,
             FacialMask *facialMask, FrameDumper *dumper, WorkerPool *pool);
    int setParam(int32_t key, const ParamData *data);
    bool isEnabled() const;
    int process(FrameContext *ctx);
    int uninit();

    bool softenOn() const { return mSoftenOn; }
    int32_t softenLevel() const { return mSoftenLevel; }
    int32_t despotLevel() const { return mDespotLevel; }
    int32_t fourthLevel() const { return mFourthLevel; }

private:
    bool mSoftenOn = true;
    int32_t mSoftenLevel = 0;
    int32_t mDespotLevel = 0;
    int32_t mFourthLevel = 0;
    FacialMask *mFacialMask = nullptr;
    FrameDumper *mDumper = nullptr;
    WorkerPool *mPool = nullptr;
};

}  // namespace zelto
