// Skin colour and whitening inside fuse regions, at 1/8 scale.
#pragma once

#include <cstdint>

#include "core/frame_context.h"
#include "core/mask_source.h"
#include "core/picture_dump.h"
#include "zelto_glimra.h"

namespace zelto {


class ColorAdjust {
public:
    ColorAdjust() = default;
    virtual ~ColorAdjust() = default;
    int init(MaskSource *masks, PictureDump *dumper);
    int setParam(int32_t key, const ParamData *data);
    bool isEnabled() const { return mSkinColorOn; }
    int process(FrameContext *ctx);
    int uninit();

    int32_t colorLevel() const { return mColorLevel; }
    int32_t whiteLevel() const { return mWhiteLevel; }
    int32_t colorRegion() const { return mColorRegion; }
    int32_t whiteRegion() const { return mWhiteRegion; }

private:
    bool mSkinColorOn = true;
    int32_t mColorLevel = 0;
    int32_t mWhiteLevel = 0;
    int32_t mColorRegion = 0;
    int32_t mWhiteRegion = 0;
    MaskSource *mMasks = nullptr;
    PictureDump *mDumper = nullptr;
};

}  // namespace zelto
