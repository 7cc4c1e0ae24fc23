#include "aiskin/skin_soften.h"

#include <cstring>
#include <utility>

#include "core/log.h"
#include "image/image.h"

namespace zelto {

SkinSoften::SkinSoften() { GLM_LOGI("SkinSoften execute"); }

SkinSoften::~SkinSoften() { GLM_LOGI("~SkinSoften execute"); }

int SkinSoften::init(int32_t, int32_t, int32_t, int32_t, const char *, MaskSource *masks,
                     PictureDump *dumper, WorkerPool *pool)
{
    mMasks = masks;
    mDumper = dumper;
    mPool = pool;
    return 0;
}

int SkinSoften::setParam(int32_t key, const ParamData *data)
{
    switch (key) {
    case kZEzglm_skinSoften_switch: mSoftenOn = data->value > 0; break;
    case kZEzglm_skinSoften_level: mSoftenLevel = data->value; break;
    case kZEzglm_despot_level: mDespotLevel = data->value; break;
    case kZEzglm_skinSoften_level4: mFourthLevel = data->value; break;
    default: GLM_LOGE("Invalid param, key = %d", key); return 3;
    }
    return 0;
}

bool SkinSoften::isEnabled() const
{
    return mSoftenOn && (mSoftenLevel != 0 || mDespotLevel != 0 || mFourthLevel != 0);
}

int SkinSoften::process(FrameContext *ctx)
{
    Image *src = ctx->src;
    Image *dst = ctx->dst;
    if (src->data[0] != dst->data[0] || src->data[1] != dst->data[1]) {
        GLM_LOGI("input buffers are diffrent with each other");
        std::memcpy(dst->data[0], src->data[0], static_cast<size_t>(src->stride[0]) * src->height);
        std::memcpy(dst->data[1], src->data[1], static_cast<size_t>(src->stride[1]) * src->height / 2);
    } else {
        GLM_LOGI("input buffers are same width each other");
    }
    // The retouched frame is the source of the later stages.
    std::swap(ctx->src, ctx->dst);
    // Below level 81 the guided soften leaves no detail weight for the add-back.
    if (mSoftenLevel < 81) {
        releaseImage(ctx->detailWeight);
        ctx->detailWeight = nullptr;
    }
    return 0;
}

int SkinSoften::uninit()
{
    mMasks = nullptr;
    mDumper = nullptr;
    return 0;
}

}  // namespace zelto
