#include "aiskin/skin_soften.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/face_roi.h"
#include "core/log.h"
#include "core/stage_times.h"
#include "image/image.h"

namespace zelto {

namespace {

constexpr int32_t kGuidedFromLevel = 81;
// The guided soften's strength climbs from nothing at level 80 to its full 100 at level 100,
// so that the look does not jump from 80 to 81.
constexpr int32_t kGuidedStrengthPerLevel = 5;

// Copies the planes of src that dst does not share; a plane copied onto itself would be a
// memcpy with overlapping (identical) ranges.
void copyDifferentPlanes(const Image *src, Image *dst)
{
    if (src->data[0] != dst->data[0]) {
        std::memcpy(dst->data[0], src->data[0], static_cast<size_t>(src->stride[0]) * src->height);
    }
    // The interleaved chroma plane has half as many rows as the luma. Both sizes come from src, so
    // dst needs the same strides and at least as much room.
    if (src->data[1] != dst->data[1]) {
        std::memcpy(dst->data[1], src->data[1], static_cast<size_t>(src->stride[1]) * src->height / 2);
    }
}

}  // namespace

SkinSoften::SkinSoften() { GLM_LOGI("SkinSoften execute"); }

SkinSoften::~SkinSoften() { GLM_LOGI("~SkinSoften execute"); }

int SkinSoften::init(int32_t width, int32_t height, int32_t stride, int32_t format, const char *modelDir,
                     MaskSource *masks, PictureDump *dumper, WorkerPool *pool)
{
    const int result = mEngine.init(FrameSetup{width, height, stride, format, modelDir}, masks, dumper, pool);
    mCvSoften.setRefs(masks, dumper);
    mCorrections.init(width, height);
    mMasks = masks;
    mDumper = dumper;
    return result;
}

int SkinSoften::setParam(int32_t key, const ParamData *data)
{
    switch (key) {
    case kZEzglm_skinSoften_switch: mSoftenOn = data->value > 0; break;
    case kZEzglm_skinSoften_level: mSoftenLevel = data->value; break;
    case kZEzglm_despot_level: mDespotLevel = data->value; break;
    case kZEzglm_skinSoften_level4: mFourthLevel = data->value; break;
    case kZEzglm_underEye_level: mUnderEyeLevel = data->value; break;
    default: GLM_LOGE("Invalid param, key = %d", key); return 3;
    }
    return 0;
}

bool SkinSoften::isEnabled() const
{
    return mSoftenOn && (mSoftenLevel != 0 || mDespotLevel != 0 || mFourthLevel != 0 || mUnderEyeLevel != 0);
}

int SkinSoften::process(FrameContext *ctx)
{
    Image *src = ctx->src;
    Image *dst = ctx->dst;
    if (src->data[0] != dst->data[0] || src->data[1] != dst->data[1]) {
        GLM_LOGI("input buffers are diffrent with each other");
        copyDifferentPlanes(src, dst);
    } else {
        GLM_LOGI("input buffers are same width each other");
    }
    FaceRoi roi;
    if (mMasks != nullptr) {
        mMasks->getFaceRoi(&roi);
    }
    // Spots and under-eye shadows go on the full-resolution face, before the network sees it.
    mCorrections.process(dst, roi, mMasks, mDespotLevel, mUnderEyeLevel);
    // A level outside 0..100 acts as the nearer end, in the retouch and in the guided soften.
    const int32_t level = std::clamp(mSoftenLevel, 0, 100);
    mEngine.retouchFaces(dst, roi.rects, roi.orientation, roi.faceNum, level, mDespotLevel);
    ZELTO_STAGE_DONE(kRetouch);
    // The retouched frame is the source of the later stages.
    std::swap(ctx->src, ctx->dst);
    if (level >= kGuidedFromLevel) {
        mCvSoften.guidedSoften(ctx, (level - (kGuidedFromLevel - 1)) * kGuidedStrengthPerLevel);
        ZELTO_STAGE_DONE(kGuidedSoften);
    } else {
        // Below the guided soften's levels its buffers go, and so does the detail weight it
        // left for the add-back.
        mCvSoften.release();
        releaseImage(ctx->detailWeight);
        ctx->detailWeight = nullptr;
    }
    return 0;
}

int SkinSoften::uninit()
{
    mCvSoften.release();
    mCorrections.release();
    mEngine.release();
    mMasks = nullptr;
    mDumper = nullptr;
    return 0;
}

}  // namespace zelto
