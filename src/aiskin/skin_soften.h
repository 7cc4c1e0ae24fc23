// The skin retouch module: soften settings, the AI retouch of every face and the guided soften.
#pragma once

#include <cstdint>

#include "aiskin/ai_skin.h"
#include "aiskin/cv_soften.h"
#include "aiskin/face_corrections.h"
#include "core/frame_context.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"
#include "zelto_glimra.h"

namespace zelto {

class WorkerPool;

class SkinSoften {
public:
    SkinSoften();
    virtual ~SkinSoften();
    // Loads the networks and buffers of the AI retouch. The result (0, or 5 for a missing
    // buffer) is for the log only: a failed init leaves frames passing untouched.
    int init(int32_t width, int32_t height, int32_t stride, int32_t format, const char *modelDir,
             MaskSource *masks, PictureDump *dumper, WorkerPool *pool);
    int setParam(int32_t key, const ParamData *data);
    bool isEnabled() const;
    // Runs on every frame: copy into the destination, retouch the faces, swap, guided soften.
    int process(FrameContext *ctx);
    int uninit();

    bool softenOn() const { return mSoftenOn; }
    int32_t softenLevel() const { return mSoftenLevel; }
    int32_t despotLevel() const { return mDespotLevel; }
    int32_t fourthLevel() const { return mFourthLevel; }
    int32_t underEyeLevel() const { return mUnderEyeLevel; }

private:
    bool mSoftenOn = true;
    int32_t mSoftenLevel = 0;
    int32_t mDespotLevel = 0;
    int32_t mFourthLevel = 0;
    int32_t mUnderEyeLevel = 0;
    FaceCorrections mCorrections;  // spot removal and under-eye lightening
    AISkin mEngine;
    CvSoften mCvSoften;
    MaskSource *mMasks = nullptr;
    PictureDump *mDumper = nullptr;
};

}  // namespace zelto
