#include "color/color_adjust.h"

#include "core/log.h"

namespace zelto {

int ColorAdjust::init(MaskSource *masks, PictureDump *dumper)
{
    mMasks = masks;
    mDumper = dumper;
    return 0;
}

int ColorAdjust::setParam(int32_t key, const ParamData *data)
{
    switch (key) {
    case kZEzglm_skinColor_switch: mSkinColorOn = data->value > 0; break;
    case kZEzglm_color_level: mColorLevel = data->value; break;
    case kZEzglm_white_level: mWhiteLevel = data->value; break;
    case kZEzglm_colorlut_fuse_region: mColorRegion = data->value; break;
    case kZEzglm_whitelut_fuse_region: mWhiteRegion = data->value; break;
    // The table objects come with the colour tables; until they exist the data has nowhere to go.
    case kZEzglm_skinColor_lut: GLM_LOGE("create skincolor lut please"); break;
    case kZEzglm_skinWhite_lut: GLM_LOGE("create skinwhite lut please"); break;
    case kZEzglm_temperature_lut: GLM_LOGE("create temperature lut please"); break;
    default: break;  // other keys of the colour range are ignored
    }
    return 0;
}

int ColorAdjust::process(FrameContext *) { return 0; }

int ColorAdjust::uninit()
{
    mMasks = nullptr;
    mDumper = nullptr;
    return 0;
}

}  // namespace zelto
