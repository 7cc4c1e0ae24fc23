/*
 * Builds the grey skin mask in three dependent steps: shrink the frame, convert the small copy to
 * BGR, look each pixel up in a table. The two small pictures belong to the frame context and are
 * overwritten on each successful call.
 */
#include "mask/skin_mask.h"

#include "core/log.h"
#include "image/color_convert.h"
#include "image/lut3d.h"
#include "image/resize.h"
#include "mask/mask_data.h"

namespace zelto {

bool calcLutSkinMask(FrameContext *ctx, Image *skinMask)
{
    const Image *in = ctx->smallInput;
    const Image *bgr = ctx->smallBgr;
    if (ctx->src == nullptr || in == nullptr || bgr == nullptr || skinMask == nullptr ||
        in->width != skinMask->width || in->height != skinMask->height || bgr->width != in->width ||
        bgr->height != in->height) {
        GLM_LOGE("skin mask of a frame whose size differs from init's not computed");
        return false;
    }
    resizeYuv420(ctx->src, ctx->smallInput);
    GLM_LOGI("src image resize 1/8 in calculate mask");
    const int32_t w = in->width;
    const int32_t h = in->height;
    if (ctx->src->format == kZEImageFormat_NV21) {
        // BGR rows are packed at 3 * w bytes, because the lookup below is given only w and h, no
        // stride.
        nv21ToBgr(in->data[0], in->data[1], in->stride[0], in->stride[1], bgr->data[0], 3 * w, w, h);
    } else {
        nv12ToBgr(in->data[0], in->data[1], in->stride[0], in->stride[1], bgr->data[0], 3 * w, w, h);
    }
    GLM_LOGI("src image yuv2rgb in calculate mask");
    applyLut3dGrey(bgr->data[0], skinMask->data[0], kSkinTable, w, h);
    return true;
}

}  // namespace zelto
